/*
 * Loads a .ebr model and draws it with OpenGL client-side arrays, either as textured triangles or
 * as line segments. The constructor takes ownership of what ReadEbrFile produced by moving the
 * pointers into a raw array, which the destructor frees one by one.
 */
#include "assets/mesh.h"

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "assets/ebr_reader.h"
#include "platform/message.h"
#include "platform/picture.h"

Mesh::Mesh(const char *path)
{
    std::vector<std::unique_ptr<SubMesh>> read;
    switch (ReadEbrFile(path, read)) {
    case EbrReadResult::NotFound:
        ShowMessage("Error: .ebr file not found", path);
        // On failure, objects stays null and objectCount stays 0, so Draw, DrawWire and the
        // destructor do nothing.
        return;
    case EbrReadResult::Damaged:
        ShowMessage("Error: .ebr file is damaged", path);
        return;
    case EbrReadResult::Read:
        break;
    }
    objectCount = static_cast<int>(read.size());
    objects = new SubMesh *[read.size()];
    for (size_t i = 0; i < read.size(); ++i)
        objects[i] = read[i].release();
}

Mesh::~Mesh()
{
    for (int i = 0; i < objectCount; ++i)
        delete objects[i];
    delete[] objects;
}

void Mesh::Draw()
{
    // The arrays are disabled again at the end, so later drawing that sets no pointers of its own
    // doesn't read these.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (int i = 0; i < objectCount; ++i) {
        const SubMesh &object = *objects[i];
        glVertexPointer(3, GL_FLOAT, 0, object.positions);
        glNormalPointer(GL_FLOAT, 0, object.normals);
        glTexCoordPointer(2, GL_FLOAT, 0, object.texCoords);
        glDrawElements(GL_TRIANGLES, 3 * object.triangleCount, GL_UNSIGNED_INT, object.indices);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void Mesh::DrawWire()
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glLineStipple(1, 0xFFFF);
    PictureLineWidth(1.0f);
    glEnable(GL_LINE_STIPPLE);
    // The flat index list read in pairs: the demo's wire look, not triangle edges.
    for (int i = 0; i < objectCount; ++i) {
        const SubMesh &object = *objects[i];
        glVertexPointer(3, GL_FLOAT, 0, object.positions);
        glNormalPointer(GL_FLOAT, 0, object.normals);
        // GL_LINES joins indices 0-1, 2-3 and so on, and an unpaired last index is dropped: one
        // triangle's three indices draw a single segment.
        glDrawElements(GL_LINES, 3 * object.triangleCount, GL_UNSIGNED_INT, object.indices);
    }
    glDisable(GL_LINE_STIPPLE);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void Mesh::RecomputeNormals()
{
    for (int i = 0; i < objectCount; ++i)
        objects[i]->ComputeNormals();
}
