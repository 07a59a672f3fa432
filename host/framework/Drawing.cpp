/*
 * Draws preview objects through fixed-function OpenGL, placing camera setup around their drawing
 * hooks. With a camera, a draw sets the viewport, pushes projection and model-view matrices, runs
 * the hook and pops both. BeginOverlay instead overwrites the current matrices for drawing in
 * pixels and restores nothing.
 */
#include "VexaCore.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The context's own camera wins over the global one; the result is null when neither is set.
Camera* CameraOf(const DrawingContext* context)
{
    return context->camera != nullptr ? context->camera : globalCore.currentCamera;
}

void LoadProjection(const Camera& camera)
{
    const Matrix projection = camera.ProjectionMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(&projection.m[0][0]);
}

// A row-vector matrix laid out row by row is exactly OpenGL's column-major layout.
void LoadModelView(const Camera& camera, const Matrix& objectToWorld)
{
    // With row vectors the left factor applies first: object to world, then world to eye.
    const Matrix modelView = objectToWorld * camera.ViewMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(&modelView.m[0][0]);
}

void SetViewport(const DrawingContext& context)
{
    if (context.viewportWidth > 0 && context.viewportHeight > 0)
        glViewport(0, 0, context.viewportWidth, context.viewportHeight);
}

void RestoreMatrices()
{
    // Undoes the one push made on each stack by LoadProjection and LoadModelView, and leaves
    // model-view as the current mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
} // namespace

// Without any camera the hook draws with the matrices the caller has set up.
void PreviewObject::DoDefaultWireDraw(DrawingContext* context)
{
    if (context == nullptr)
        return;
    Camera* camera = CameraOf(context);
    if (camera == nullptr) {
        OnDefaultWireDraw(context);
        return;
    }
    SetViewport(*context);
    LoadProjection(*camera);
    LoadModelView(*camera, m_transform);
    OnDefaultWireDraw(context);
    RestoreMatrices();
}

void PreviewObject::DoDefaultShadeDraw(DrawingContext* context)
{
    if (context == nullptr)
        return;
    Camera* camera = CameraOf(context);
    // Saves the enable flags so lighting is back to its earlier state afterwards; both exits below
    // must pop them.
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    if (camera == nullptr) {
        OnDefaultTextureDraw(context);
        glPopAttrib();
        return;
    }
    SetViewport(*context);
    LoadProjection(*camera);
    LoadModelView(*camera, m_transform);
    OnDefaultTextureDraw(context);
    RestoreMatrices();
    glPopAttrib();
}

void BeginOverlay(const DrawingContext& context)
{
    // An empty view still gets a valid (one-pixel) projection.
    const int width = context.viewportWidth > 0 ? context.viewportWidth : 1;
    const int height = context.viewportHeight > 0 ? context.viewportHeight : 1;
    SetViewport(context);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is height and top is 0, so y runs down: in an 800 x 600 view, (0, 0) is the top left
    // corner and (800, 600) the bottom right.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}
