#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QSplitter;
class QStackedLayout;
class QTabWidget;
class QTreeWidgetItem;
class QWidget;

namespace tessaro {

class Cmd;
class EditDoubleRangeSlider;
class BoolInput;
class EditRangeSlider;
class EditSliderBox;
class TextInput;
class GraphWidget;
class HysteresisDlg;
class ImageProcessing3dWidget;
class MaterialChooserInput;
class MultiThresholdSubwidget;
class PreviewWidget;
class SettingsMap;
class TSTreeWidget;

// The modal dialog in which a grey-value image is looked at and processed
// before it becomes the structure. It holds no image: everything it shows
// is read from the module's store (GrayValueImage), every step is a named
// image command that replaces the store's image, and the destructor empties
// the store. Left: the page tree, "Undo Processing" and the 3D orientation
// view; right: the slice views (three tabs, or a 2 x 2 tile with the
// histogram) and one slice control per axis.
//
// The window size, the tree's expansion, the auto-collapse state and the
// tree width are kept under "ImageProcessingDlg:" in the start-up and the
// current settings, written on every close.
class ImageProcessingDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMinWidth = 840;
    static constexpr int kMinHeight = 680;
    // Material ID k's colour (red, green, blue).
    using ColorTable = std::array<std::array<std::uint8_t, 3>, 16>;

    ImageProcessingDlg(const QString& fileName, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ImageProcessingDlg() override;

    // Zoom box index for the largest image extent: 800 / extent picks the
    // nearest of 12.5 % to 400 % from above.
    static int initialZoomIndex(int largestExtent);
    // The size the dialog opens with when no size is stored.
    static std::pair<int, int> defaultSize(int screenWidth, int screenHeight);
    // The two orientation-line angles (degrees) of the X, Y and Z slice views
    // for the z-x-z rotation by phi, theta, psi (degrees).
    static std::array<std::pair<double, double>, 3> orientationLineAngles(double phi, double theta, double psi);

    // Runs one page command: writeKeys fills its block (the map has the
    // command name as prefix meanwhile), the command runs through the dialog
    // executor; success enables "Undo Processing", failure disables it.
    bool runPageCommand(Cmd& cmd, const std::function<void(SettingsMap&)>& writeKeys);
    // After a processing step: histogram with ranges, grey window and
    // histogram ranges from it, controls brought in line.
    void refreshAfterProcessing(bool resetRanges);
    void applyImageToControls(bool resetRanges);
    // After a size change: the views take the zoom again.
    void updateImageSize();
    // 0-based; controls and views follow.
    void setSlices(int x, int y, int z);
    // 1-based, controls only, signals blocked.
    void setSliceControls(int x, int y, int z);
    void saveWindowSettings();

    // Writes the thresholding page as the block of "ImageProcessing:Thresholding"
    // and runs it: the image becomes the structure in memory. The command's
    // result; a failure has been shown.
    bool runThresholdingCommand(bool loadVolumeField);
    // The histogram graphs again, with the threshold markers of the page.
    void updateHistogramMarkers();
    // After a filter that keeps the extents: views, histogram, markers.
    void redrawAfterFilter();

    const QString& fileName() const { return m_fileName; }
    std::array<int, 3> extents() const { return {m_nx, m_ny, m_nz}; }
    double zoomFactor() const { return m_zoom; }
    std::pair<int, int> grayWindow() const { return {m_grayLow, m_grayHigh}; }
    unsigned int maxGrayValue() const { return m_maxGray; }
    unsigned int thresholdSuggestion() const { return m_threshold; }
    const ColorTable& materialColors() const { return m_materialColors; }
    const ColorTable& hysteresisColors() const { return m_hysteresisColors; }
    int menuTreeWidth() const { return m_menuTreeWidth; }

    TSTreeWidget* pageTree() const { return m_tree; }
    QCheckBox* autoCollapseBox() const { return m_autoCollapse; }
    QPushButton* undoButton() const { return m_undoButton; }
    QPushButton* importButton() const { return m_importButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QCheckBox* volumeFieldBox() const { return m_volumeField; }
    QComboBox* viewBox() const { return m_viewBox; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    QComboBox* axesBox() const { return m_axesBox; }
    QCheckBox* showCoordinatesBox() const { return m_showCoordinates; }
    EditRangeSlider* grayRangeSlider() const { return m_grayRange; }
    // set 0 the stacked views, 1 the tile views; axis 0 X, 1 Y, 2 Z.
    PreviewWidget* sliceView(int set, int axis) const { return m_views.at(std::size_t(set * 3 + axis)); }
    QSpinBox* sliceBox(int axis) const { return m_sliceBox.at(std::size_t(axis)); }
    QSlider* sliceSlider(int axis) const { return m_sliceSlider.at(std::size_t(axis)); }
    QLabel* sliceLabel(int axis) const { return m_sliceLabel.at(std::size_t(axis)); }
    QTabWidget* stackedView() const { return m_tabs; }
    QSplitter* tileView() const { return m_tile; }
    QSplitter* upperSplitter() const { return m_upper; }
    QSplitter* lowerSplitter() const { return m_lower; }
    ImageProcessing3dWidget* orientationView() const { return m_orientation; }

    // The filter pages' inputs, in page order.
    QSpinBox* medianRadiusBox() const { return m_medianRadius; }
    QSpinBox* meanRadiusBox() const { return m_meanRadius; }
    QSpinBox* gaussRadiusBox() const { return m_gaussRadius; }
    QLineEdit* gaussSigmaEdit() const { return m_gaussSigma; }
    QSpinBox* sharpenStrengthBox() const { return m_sharpenStrength; }
    QSpinBox* sharpenRadiusBox() const { return m_sharpenRadius; }
    QSpinBox* sharpenThresholdBox() const { return m_sharpenThreshold; }
    QSpinBox* nlmPatchBox() const { return m_nlmPatch; }
    QSpinBox* nlmWindowBox() const { return m_nlmWindow; }
    QLineEdit* nlmStrengthEdit() const { return m_nlmStrength; }
    QSpinBox* watershedRadiusBox() const { return m_watershedRadius; }

    // The thresholding pages.
    QComboBox* thresholdModeBox() const { return m_thresholdMode; }
    QComboBox* thresholdMethodBox() const { return m_thresholdMethod; }
    QSpinBox* thresholdBox() const { return m_thresholdBox; }
    QSlider* thresholdSlider() const { return m_thresholdSlider; }
    MaterialChooserInput* materialChooser(int i) const { return i == 0 ? m_material0 : m_material1; }
    QLabel* svfLabel() const { return m_svfValue; }
    QLineEdit* densityEdit() const { return m_densityEdit; }
    QComboBox* grammagePlaneBox() const { return m_grammagePlane; }
    QLabel* grammageLabel() const { return m_grammageValue; }
    QSlider* opacitySlider() const { return m_opacitySlider; }
    QCheckBox* outlineBox() const { return m_outlineBox; }
    MultiThresholdSubwidget* multiThresholds() const { return m_multi; }
    HysteresisDlg* hysteresis() const { return m_hysteresis; }
    QSpinBox* phansalkarRadiusBox() const { return m_phansalkarRadius; }
    QLineEdit* phansalkarKEdit() const { return m_phansalkarK; }
    QLineEdit* phansalkarREdit() const { return m_phansalkarR; }
    // The size pages.
    EditRangeSlider* cropRange(int axis) const { return m_cropRange.at(std::size_t(axis)); }
    QLabel* cropLengthLabel(int axis) const { return m_cropLength.at(std::size_t(axis)); }
    // 0..2 the layers before X, Y, Z; 3..5 those after.
    QSpinBox* embedLayersBox(int i) const { return m_embedLayers.at(std::size_t(i)); }
    QComboBox* scaleFunctionBox() const { return m_scaleFunction; }
    QLineEdit* voxelLengthEdit(int axis) const { return m_voxelLengthEdit.at(std::size_t(axis)); }
    QLineEdit* resampledLengthEdit(int axis) const { return m_resampledEdit.at(std::size_t(axis)); }
    QPushButton* scaleButton() const { return m_scaleButton; }
    QSpinBox* samplingFactorBox() const { return m_samplingFactor; }
    QComboBox* samplingModeBox() const { return m_samplingMode; }

    // The alignment pages.
    QLineEdit* phiEdit() const { return m_phiEdit; }
    QLineEdit* thetaEdit() const { return m_thetaEdit; }
    QLineEdit* psiEdit() const { return m_psiEdit; }
    QCheckBox* autoResizeBox() const { return m_autoResize; }
    QCheckBox* rotationAutoThresholdBox() const { return m_rotationAutoThreshold; }
    QComboBox* sheetPlaneBox() const { return m_sheetPlane; }
    QSpinBox* surfaceDegreeBox() const { return m_surfaceDegree; }
    QCheckBox* straightenAutoThresholdBox() const { return m_straightenAutoThreshold; }
    QRadioButton* permuteButton(int row) const { return m_permuteButtons.at(std::size_t(row)); }

    // The save pages.
    QComboBox* exportModeBox() const { return m_exportMode; }
    QComboBox* exportAxisBox() const { return m_exportAxisBox; }
    const QString& exportAxis() const { return m_exportAxis; }
    EditRangeSlider* exportInterval() const { return m_exportInterval; }
    EditSliderBox* exportSingle() const { return m_exportSingle; }
    QComboBox* rawFormatBox() const { return m_rawFormat; }
    BoolInput* giveImageNameBox() const { return m_giveImageName; }
    TextInput* imageNameInput() const { return m_imageName; }

    // The histogram and grey-value pages.
    EditDoubleRangeSlider* voxelNumberRange() const { return m_voxelNumberRange; }
    EditRangeSlider* grayValueRange() const { return m_grayValueRange; }
    QCheckBox* logScaleBox() const { return m_logScale; }
    QLineEdit* maxVoxelEdit() const { return m_maxVoxelEdit; }
    QLabel* imageTypeLabel() const { return m_imageTypeLabel; }
    QSpinBox* minGrayBox() const { return m_minGrayBox; }
    QSpinBox* maxGrayBox() const { return m_maxGrayBox; }
    QTreeWidgetItem* histogramOptionsItem() const { return m_histogramOptionsItem; }
    std::array<double, 4> histogramRange() const { return {m_histXMin, m_histXMax, m_histYMin, m_histYMax}; }
    GraphWidget* histogramGraph(int set) const { return set == 0 ? m_stackedGraph : m_tileGraph; }

signals:
    void switchTo8bit(std::uint32_t low, std::uint32_t high);

public slots:
    void clickedCancel();
    void reject() override;
    void setTreeMode(int state);
    void undoProcessing();

    void viewChanged(int index);
    void zoomChanged(int index);
    void zoomIn();
    void zoomOut();
    void axesChanged(int index);
    void showCoordinatesChanged(int state);
    void grayValuesChanged();
    void upperSplitChanged();
    void lowerSplitChanged();
    void xSliceChanged();
    void ySliceChanged();
    void zSliceChanged();
    void xSliceChanged2(int delta);
    void ySliceChanged2(int delta);
    void zSliceChanged2(int delta);

    void medianFilter();
    void meanFilter();
    void gaussFilter();
    void sharpenFilter();
    void nlmFilter();
    void waShedFilter();
    // The local-deviation kernel with the radius of the doridudez page; it has
    // no command and no button, and is not recorded in macros.
    void vwMedianFilter();
    void medianPreview();
    void meanPreview();
    void gaussPreview();
    void sharpenPreview();
    void nlmPreview();
    void phansalkarFilter();

    void cropChanged();
    void cropImage();
    void calculateCrop();
    void embedImage();
    void scale();
    void saveScaleTypeToMap(int index);
    void sample();
    void vlChnanged(const QString& text);

    void rotate();
    void calculatePCA();
    void calculatePCAPlane();
    void changeEulerAngles();
    void straightening();
    void permute();

    void export2Dchanged();
    void dirChanged(int index);
    void singleSlice(int value);
    void save2DImage();
    void imageNameUpdate();
    void saveRawImage();

    void cropHistogram();
    void changeHistoScaling(int state);
    void setMaxVoxelNumber();
    void editChangedLogScaleY(bool log);
    void editChangedRange(double xMin, double xMax, double yMin, double yMax);
    void sampleFilter();
    void minGrayChanged(int value);
    void maxGrayChanged(int value);

    void createVG();
    void thresholdChanged(int value);
    void thresholdChanged();
    void thresholdMethodChanged(int index);
    void opacityChanged(int value);
    void outlineChanged(bool on);
    void calculateSVF();
    void calculateGrammage();
    void calculateOTH();

protected:
    // The page builders; a titled page carries its page name as its group
    // box title (the dialog's own tree shows the names, so it builds them
    // untitled).
    QGroupBox* buildCropPage(bool titled);
    QGroupBox* buildEmbedPage(bool titled);
    QGroupBox* buildScalePage(bool titled);
    QGroupBox* buildDownsamplePage(bool titled);
    QGroupBox* buildRotationPage(bool titled);
    QGroupBox* buildStraighteningPage(bool titled);
    QGroupBox* buildPermutePage(bool titled);
    QGroupBox* buildMedianFilterPage(bool titled);
    QGroupBox* buildMeanFilterPage(bool titled);
    QGroupBox* buildGaussFilterPage(bool titled);
    QGroupBox* buildSharpeningPage(bool titled);
    QGroupBox* buildNlmFilterPage(bool titled);
    QGroupBox* buildWaterShedPage(bool titled);

private:
    void readExtents();
    void setParametersFromHistogram(bool withThreshold);
    void buildLayout();
    void buildPageTree(QWidget* leftColumn);
    QWidget* buildViewArea();
    QGroupBox* buildViewOptionsPage();
    void addPage(QTreeWidgetItem* group, const QString& title, QWidget* page);
    QGroupBox* buildPhansalkarPage();
    // The six length fields of the Scale page.
    void showVoxelLength(double length);
    // The refresh after a crop or embed, and after a scaling or downsampling.
    void afterSizeChange();
    void afterResampling(const std::array<double, 3>& oldLengths, double newLength);
    void suggestRotation(bool planeMode);
    QGroupBox* buildSaveStackPage();
    QGroupBox* buildSaveRawPage();
    QGroupBox* buildHistogramOptionsPage();
    QGroupBox* buildGrayValuesPage();
    void setUpHistogramGraph(GraphWidget* graph);
    void resetHistogramControls();
    // The title item of a page, or the group itself for an untitled page.
    QTreeWidgetItem* addPageItem(QTreeWidgetItem* group, const QString& title, QWidget* page);
    QGroupBox* buildThresholdingPage();
    QGroupBox* buildVisibilityPage();
    void fillColorTables();
    bool multipleThresholdMode() const;
    // The lists a slice view colours the image by: t[k] and id[0..n].
    void segmentationLists(bool withHysteresis, std::vector<std::uint32_t>& thresholds,
                           std::vector<std::int32_t>& ids) const;
    // Runs a filter page's command and redraws the filtered image.
    void applyFilter(Cmd& cmd, const std::function<void(SettingsMap&)>& writeKeys);
    void openPreview(int filterType);
    void restoreTreeState();
    void chooseInitialZoom();
    void splitTileEvenly();
    void sliceChanged(int axis);
    void stepSlice(int axis, int delta);
    void updateSliceControlsVisibility();
    void redrawOrientationView();

    QString m_fileName;
    int m_nx = 0, m_ny = 0, m_nz = 0;
    double m_zoom = 1.0;
    unsigned int m_maxGray = 255;
    int m_grayLow = 0, m_grayHigh = 255;
    double m_histXMin = 0.0, m_histXMax = 0.0, m_histYMin = 0.0, m_histYMax = 0.0;
    unsigned int m_threshold = 0;
    // Added to a threshold where the histogram marks it: the bin's upper edge.
    double m_binCentreOffset = 0.5;
    int m_menuTreeWidth = 0;

    TSTreeWidget* m_tree = nullptr;
    QCheckBox* m_autoCollapse = nullptr;
    QPushButton* m_undoButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QCheckBox* m_volumeField = nullptr;
    QSplitter* m_leftSplitter = nullptr;
    ImageProcessing3dWidget* m_orientation = nullptr;
    QGroupBox* m_viewPage = nullptr;

    QComboBox* m_viewBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QComboBox* m_axesBox = nullptr;
    QCheckBox* m_showCoordinates = nullptr;
    EditRangeSlider* m_grayRange = nullptr;

    std::array<PreviewWidget*, 6> m_views{};
    std::array<QScrollArea*, 6> m_scrolls{};
    std::array<QLabel*, 3> m_sliceLabel{};
    std::array<QSpinBox*, 3> m_sliceBox{};
    std::array<QSlider*, 3> m_sliceSlider{};
    QTabWidget* m_tabs = nullptr;
    QSplitter* m_tile = nullptr;
    QSplitter* m_upper = nullptr;
    QSplitter* m_lower = nullptr;
    QSpinBox* m_medianRadius = nullptr;
    QSpinBox* m_meanRadius = nullptr;
    QSpinBox* m_gaussRadius = nullptr;
    QLineEdit* m_gaussSigma = nullptr;
    QSpinBox* m_sharpenStrength = nullptr;
    QSpinBox* m_sharpenRadius = nullptr;
    QSpinBox* m_sharpenThreshold = nullptr;
    QSpinBox* m_nlmPatch = nullptr;
    QSpinBox* m_nlmWindow = nullptr;
    QLineEdit* m_nlmStrength = nullptr;
    QSpinBox* m_watershedRadius = nullptr;
    QSpinBox* m_phansalkarRadius = nullptr;
    QLineEdit* m_phansalkarK = nullptr;
    QLineEdit* m_phansalkarR = nullptr;

    std::array<EditRangeSlider*, 3> m_cropRange{};
    std::array<QLabel*, 3> m_cropLength{};
    std::array<QSpinBox*, 6> m_embedLayers{};
    QComboBox* m_scaleFunction = nullptr;
    std::array<QLineEdit*, 3> m_voxelLengthEdit{};
    std::array<QLineEdit*, 3> m_resampledEdit{};
    QPushButton* m_scaleButton = nullptr;
    QSpinBox* m_samplingFactor = nullptr;
    QComboBox* m_samplingMode = nullptr;

    QLineEdit* m_phiEdit = nullptr;
    QLineEdit* m_thetaEdit = nullptr;
    QLineEdit* m_psiEdit = nullptr;
    QCheckBox* m_autoResize = nullptr;
    QCheckBox* m_rotationAutoThreshold = nullptr;
    QComboBox* m_sheetPlane = nullptr;
    QSpinBox* m_surfaceDegree = nullptr;
    QCheckBox* m_straightenAutoThreshold = nullptr;
    std::array<QRadioButton*, 8> m_permuteButtons{};

    QComboBox* m_exportMode = nullptr;
    QComboBox* m_exportAxisBox = nullptr;
    QString m_exportAxis;
    EditRangeSlider* m_exportInterval = nullptr;
    EditSliderBox* m_exportSingle = nullptr;
    QPushButton* m_save2DButton = nullptr;
    QComboBox* m_rawFormat = nullptr;
    BoolInput* m_giveImageName = nullptr;
    TextInput* m_imageName = nullptr;

    EditDoubleRangeSlider* m_voxelNumberRange = nullptr;
    EditRangeSlider* m_grayValueRange = nullptr;
    QCheckBox* m_logScale = nullptr;
    QLineEdit* m_maxVoxelEdit = nullptr;
    QLabel* m_imageTypeLabel = nullptr;
    QSpinBox* m_minGrayBox = nullptr;
    QSpinBox* m_maxGrayBox = nullptr;
    QTreeWidgetItem* m_histogramOptionsItem = nullptr;

    ColorTable m_materialColors{};
    ColorTable m_hysteresisColors{};
    QComboBox* m_thresholdMode = nullptr;
    QStackedLayout* m_thresholdStack = nullptr;
    QWidget* m_singlePanel = nullptr;
    QWidget* m_multiPanel = nullptr;
    MultiThresholdSubwidget* m_multi = nullptr;
    bool m_multiUninitialised = true;
    HysteresisDlg* m_hysteresis = nullptr;
    QLabel* m_methodLabel = nullptr;
    QComboBox* m_thresholdMethod = nullptr;
    MaterialChooserInput* m_material0 = nullptr;
    MaterialChooserInput* m_material1 = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    QSpinBox* m_thresholdBox = nullptr;
    QSlider* m_thresholdSlider = nullptr;
    QLabel* m_svfTitle = nullptr;
    QLabel* m_svfValue = nullptr;
    QLabel* m_densityLabel = nullptr;
    QLineEdit* m_densityEdit = nullptr;
    QLabel* m_planeLabel = nullptr;
    QComboBox* m_grammagePlane = nullptr;
    QLabel* m_grammageTitle = nullptr;
    QLabel* m_grammageValue = nullptr;
    QSlider* m_opacitySlider = nullptr;
    QCheckBox* m_outlineBox = nullptr;

    // The stacked view's and the tile view's histogram.
    GraphWidget* m_stackedGraph = nullptr;
    GraphWidget* m_tileGraph = nullptr;
};

}  // namespace tessaro
