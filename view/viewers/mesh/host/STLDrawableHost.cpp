/*
 * Carries surfaces and colouring from the STL commands over to the mesh drawable and has the view
 * redrawn. A surface is added first, its curvature is worked out on the stored copy where asked,
 * and then the colour state is set, the view switched to shown and a repaint requested. Colouring
 * alone sets the state and repaints, leaving the surfaces as they are.
 */
#include "view/viewers/mesh/host/STLDrawableHost.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/STLState.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"

namespace tessaro {

namespace {

// Both are data values of the colour combo in the view control, 0 for Fixed Color and 4 for Mean
// Curvature, so the two places must agree.
constexpr int kNoColoring = 0;
constexpr int kMeanCurvature = 4;

// The drawable keeps the commands' auto-range flag in curvatureRangeFixed.
void setCurvatureState(STLDrawable& view, int coloring, bool frames, bool autoRange, float negative,
                       float positive)
{
    view.viewState().colors.set(coloring);
    view.showCurvatureFrames = frames;
    view.curvatureRangeFixed = autoRange;
    view.curvatureRangeNeg = negative;
    view.curvatureRangePos = positive;
    view.needsRebuild = true;
}

// The view repaints on its own only for its own controls.
void repaint()
{
    if (GLWidget* widget = GLWidget::existingInstance())
        widget->slotUpdate();
}

}  // namespace

STLDrawable* STLDrawableHost::drawable()
{
    STLDrawable* view = Renderer3D::instance().stlDrawable();
    if (!view)
        logMessage("No 3D view shows surfaces now.\n");
    return view;
}

void STLDrawableHost::showSurface(std::unique_ptr<STMesh<float>> mesh, double h, const Vec3<double>& origin)
{
    STLDrawable* view = drawable();
    if (!view || !mesh)
        return;
    view->addMesh(*mesh, h, origin.x, origin.y, origin.z, false, true);
    // The present limits are passed back in, so a plain surface resets the colouring and the
    // frames but keeps the range.
    setCurvatureState(*view, kNoColoring, false, false, view->curvatureRangeNeg, view->curvatureRangePos);
    view->viewState().shown().set(true);
    repaint();
}

void STLDrawableHost::showCurvature(std::unique_ptr<STMesh<float>> mesh, double h, int smoothSteps, bool autoRange,
                                    float minNegative, float maxPositive)
{
    STLDrawable* view = drawable();
    if (!view || !mesh)
        return;
    view->addMesh(*mesh, h, 0.0, 0.0, 0.0, false, true);
    // The added surface has replaced the earlier ones, so it is the one at index 0.
    STMesh<double>& shown = *view->meshList().getMesh(0);
    shown.computePointCurvature();
    {
        ProgressScope progress(QStringLiteral("Smoothing curvature field"), smoothSteps);
        // Each pass smooths the result of the one before, and zero steps leave the curvature as
        // computed.
        for (int pass = 0; pass < smoothSteps; ++pass) {
            ProgressData::instance().setValue(pass);
            shown.smoothPointCurvature();
        }
    }
    setCurvatureState(*view, kMeanCurvature, false, autoRange, minNegative, maxPositive);
    view->viewState().shown().set(true);
    repaint();
}

// The pointers are borrowed from the drawable; do not keep them once another surface is shown.
std::vector<STMesh<double>*> STLDrawableHost::shownMeshes()
{
    std::vector<STMesh<double>*> list;
    if (STLDrawable* view = drawable())
        for (std::size_t i = 0; i < view->meshList().size(); ++i)
            list.push_back(view->meshList().getMesh(int(i)));
    return list;
}

void STLDrawableHost::setCurvatureColoring(int coloring, bool drawPrincipalCurvatures, bool autoRange,
                                           double minimum, double maximum)
{
    if (STLDrawable* view = drawable()) {
        setCurvatureState(*view, coloring, drawPrincipalCurvatures, autoRange, float(minimum), float(maximum));
        repaint();
    }
}

}  // namespace tessaro
