#pragma once

#include "VexaCore.h"

#include <GL/gl.h>

// The camera's projection and view pushed onto OpenGL's matrix stacks for a drawing, and popped
// again after it. With eyeRelative the view keeps its rotation only: the vertices drawn are
// already relative to the eye, which keeps single-precision positions exact near it.
inline void PushCameraMatrices(const Camera& camera, bool eyeRelative)
{
    const Matrix projection = camera.ProjectionMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(&projection.m[0][0]);
    Matrix view = camera.ViewMatrix(); // row-vector layout is OpenGL's column-major one
    if (eyeRelative) {
        view.m[3][0] = 0.0;
        view.m[3][1] = 0.0;
        view.m[3][2] = 0.0;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(&view.m[0][0]);
}

inline void PopCameraMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
