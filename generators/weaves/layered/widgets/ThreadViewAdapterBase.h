#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QTransform>

#include <cstdint>
#include <vector>

class QWidget;

namespace tessaro::Textavo::NewWeave {

class BindingModel;
class MaterialColors;
class ModelBase;
class ViewModel;

// One thread cross-section of a side view, in model coordinates (s along the
// view, one unit per crossed stack; v across it, one unit per level).
struct CrossSection
{
    QColor color;
    double position = 0.0;
    // Fraction of a stack added to position.
    double offset = 0.0;
    // The centre lies at v = level + 0.5.
    std::uint64_t level = 0;
    // The wedge towards the next stack (weft view only).
    std::int32_t levelStep = 0;
    double shift = 0.0;
    bool conflict = false;
};

struct ThreadPath
{
    QColor color;
    std::vector<QPointF> points;
};

// Turns the weave model, the shot sequences and the view state into what a
// side view of the binding editor draws, and gives the transform that lines
// the drawing up with the binding matrix's rows (warp view) or columns (weft
// view).
class ThreadViewAdapterBase : public QObject
{
    Q_OBJECT
public:
    ThreadViewAdapterBase(BindingModel* bindingModel, ModelBase* crossedModel, ModelBase* ownModel,
                          ViewModel* viewModel, MaterialColors* weftColors, MaterialColors* warpColors,
                          QObject* parent);

    // The binding levels: weft layers + 1.
    virtual std::uint64_t getNumberOfLayers() const = 0;
    virtual std::uint64_t getNumberOfCrossedStacks() const = 0;
    virtual int getCurrentCrossedStack() const = 0;
    virtual std::uint64_t getNumberOfStacks() const = 0;
    virtual int getCurrentStack() const = 0;
    virtual std::vector<CrossSection> getCrossSections() const = 0;
    virtual std::vector<ThreadPath> getThreadPaths(int index) const = 0;
    // One mark per shift of the crossed model: its fractional spacing + the
    // current crossed stack.
    virtual std::vector<float> getStackMarks() const = 0;
    virtual QTransform getTransform(const QWidget* visualizer) const = 0;

    ViewModel* viewModel() const { return m_viewModel; }

signals:
    void needUpdate();

protected:
    // Shared by both directions: the levels are those of the weft layers.
    std::uint64_t bindingLevelCount() const;
    // The marks of the crossed model's shifts about the crossed stack b.
    std::vector<float> stackMarksAbout(int b) const;

    BindingModel* m_bindingModel;
    ModelBase* m_crossedModel;
    ModelBase* m_ownModel;
    ViewModel* m_viewModel;
    MaterialColors* m_weftColors;
    MaterialColors* m_warpColors;
};

class WarpThreadViewAdapter : public ThreadViewAdapterBase
{
    Q_OBJECT
public:
    WarpThreadViewAdapter(BindingModel* bindingModel, ViewModel* viewModel, MaterialColors* weftColors,
                          MaterialColors* warpColors, QObject* parent = nullptr);

    std::uint64_t getNumberOfLayers() const override;
    std::uint64_t getNumberOfCrossedStacks() const override;
    int getCurrentCrossedStack() const override;
    std::uint64_t getNumberOfStacks() const override;
    int getCurrentStack() const override;
    std::vector<CrossSection> getCrossSections() const override;
    std::vector<ThreadPath> getThreadPaths(int index) const override;
    std::vector<float> getStackMarks() const override;
    QTransform getTransform(const QWidget* visualizer) const override;
};

class WeftThreadViewAdapter : public ThreadViewAdapterBase
{
    Q_OBJECT
public:
    WeftThreadViewAdapter(BindingModel* bindingModel, ViewModel* viewModel, MaterialColors* weftColors,
                          MaterialColors* warpColors, QObject* parent = nullptr);

    std::uint64_t getNumberOfLayers() const override;
    std::uint64_t getNumberOfCrossedStacks() const override;
    int getCurrentCrossedStack() const override;
    std::uint64_t getNumberOfStacks() const override;
    int getCurrentStack() const override;
    std::vector<CrossSection> getCrossSections() const override;
    std::vector<ThreadPath> getThreadPaths(int index) const override;
    std::vector<float> getStackMarks() const override;
    QTransform getTransform(const QWidget* visualizer) const override;
};

}  // namespace tessaro::Textavo::NewWeave
