/*
 * Draws one textured quad in immediate mode with whatever texture and environment the caller has
 * bound. Both matrix stacks are pushed first and popped at the end, so the two halves must stay
 * paired.
 */
#include "view/gl/TexturedSquare.h"

#include "view/gl/GLFunctions.h"

namespace tessaro {

void drawTexturedSquare(float size, float x, float y)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    gl->glMatrixMode(GL_PROJECTION);
    gl->glPushMatrix();
    gl->glLoadIdentity();
    gl->glOrtho(0, 1, 0, 1, -1, 1);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glPushMatrix();
    gl->glLoadIdentity();
    gl->glBegin(GL_QUADS);
    gl->glTexCoord2f(0, 0);
    gl->glVertex2f(x, y);
    gl->glTexCoord2f(1, 0);
    gl->glVertex2f(x + size, y);
    gl->glTexCoord2f(1, 1);
    gl->glVertex2f(x + size, y + size);
    gl->glTexCoord2f(0, 1);
    gl->glVertex2f(x, y + size);
    gl->glEnd();
    gl->glMatrixMode(GL_PROJECTION);
    gl->glPopMatrix();
    // The matrix mode is left at GL_MODELVIEW, whatever it was on entry.
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glPopMatrix();
}

}  // namespace tessaro
