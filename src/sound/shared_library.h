#pragma once

#include <SDL_loadso.h>

// A client library looked up when it is needed, so that the program starts on
// systems without it. It is never unloaded: its threads and thread-local
// destructors may outlive the object that used it.
class SharedLibrary {
  public:
    explicit SharedLibrary(const char *file) : handle(SDL_LoadObject(file)) {}
    bool IsLoaded() const { return handle != nullptr; }

    // Points function at the library's symbol of that name; false when absent.
    template <typename Function> bool Find(const char *name, Function &function) const
    {
        void *symbol = handle ? SDL_LoadFunction(handle, name) : nullptr;
        function = reinterpret_cast<Function>(symbol);
        return symbol != nullptr;
    }

  private:
    void *handle;
};

// A struct of pointers to a library's functions, one for each name the list
// macro LIST gives (LIST(X) expands X(name) for each), and Find, which looks
// each of them up: every name is written once.
#define SHARED_LIBRARY_FUNCTIONS(Struct, LIST)                                                                  \
    struct Struct {                                                                                            \
        LIST(SHARED_LIBRARY_DECLARE_)                                                                          \
        bool Find(const SharedLibrary &library)                                                                \
        {                                                                                                      \
            bool all = library.IsLoaded();                                                                     \
            LIST(SHARED_LIBRARY_FIND_)                                                                         \
            return all;                                                                                        \
        }                                                                                                      \
    }
#define SHARED_LIBRARY_DECLARE_(name) decltype(&::name) name = nullptr;
#define SHARED_LIBRARY_FIND_(name) all = library.Find(#name, name) && all;
