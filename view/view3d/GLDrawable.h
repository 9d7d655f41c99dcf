#pragma once

#include <QTextStream>

namespace tessaro {

// Something the 3D view draws. Registered with the view, not owned by it.
class GLDrawable
{
public:
    GLDrawable() = default;
    virtual ~GLDrawable() = default;
    GLDrawable(const GLDrawable&) = delete;
    GLDrawable& operator=(const GLDrawable&) = delete;

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Called with the view's context current.
    virtual void draw() = 0;
    // Scene-description text of the drawable inside the view's "union" block.
    virtual void writePov(QTextStream& out) { (void)out; }

private:
    bool m_visible = true;
};

}  // namespace tessaro
