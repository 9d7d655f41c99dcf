/*
 * Sizes the buffers for the deformed structure and gathers what the deformed-geometry writer needs
 * from the field, the material laws, the keywords and the geometry. One overload derives the
 * deformed grid from the mean displacement and passes it to the other, which fills the input
 * record and runs the writer. That run uses up the solution buffer, so anything that still needs
 * the displacement has to come before it.
 */
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/output/DeformedGeometry.h"

namespace tessaro::fft {

namespace {

// True when either the fast estimate or a resampling mode is on; the writer then gets this flag
// along with the structure's own grid.
bool inputResampled(const Keywords& keywords)
{
    return keywords.getFastEstimateSolution() || keywords.getResamplingMode() != "None";
}

}  // namespace

void ElasticityHyperelasticityImage::allocateDeformationBuffers(std::uint64_t colours, bool writeVolumeInformation,
                                                                bool writeDeformedSolutionFields)
{
    const std::uint64_t nx = getSize1(), ny = getSize2(), nz = getSize3();
    if (writeDeformedSolutionFields)
        m_deformedSolution.setupLayout(getComponents(), nx, ny, nz);
    // With no extra components the percentage image is not set up here, and writeDeformedGeometry
    // tells the two cases apart by the image's size.
    const std::uint64_t extra = colourPercentageComponents(colours, getComponents());
    if (extra > 0)
        m_colorPercentages.setupLayout(extra, nx, ny, nz);
    // The structure route writes every cell and the moved fields read the
    // grid: sized always, whatever the volume information asks for.
    (void)writeVolumeInformation;
    m_deformedGeometry.setSize(nx, ny, nz);
}

void ElasticityHyperelasticityImage::writeDeformedGeometry(const ResultSource& source, const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords,
                                                           const ColorImage<unsigned char>& computational,
                                                           const std::array<std::uint64_t, 3>& structureGrid,
                                                           const std::string& fileName, const Geometry* geometry)
{
    // This optional hook has to run before displacementMean is read below, because the deformed
    // extents and origin are computed from that mean. The pointer itself is dereferenced
    // unchecked, so the source must supply it.
    if (source.prepareDisplacement)
        source.prepareDisplacement();
    const std::array<std::uint64_t, 3> n{getSize1(), getSize2(), getSize3()};
    const std::array<double, 3> h{computational.getResolutionX(), computational.getResolutionY(),
                                  computational.getResolutionZ()};
    const std::array<double, 3> origin{computational.getOriginX(), computational.getOriginY(),
                                       computational.getOriginZ()};
    // The deformed voxels keep the solver's voxel lengths.
    writeDeformedGeometry(context, keywords, computational, structureGrid, fileName, geometry,
                          ElasticityImage::deformedGridSize(*source.displacementMean, n, h, h),
                          ElasticityImage::deformedGridOrigin(*source.displacementMean, n, h, origin));
}

void ElasticityHyperelasticityImage::writeDeformedGeometry(const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords,
                                                           const ColorImage<unsigned char>& computational,
                                                           const std::array<std::uint64_t, 3>& structureGrid,
                                                           const std::string& fileName, const Geometry* geometry,
                                                           const std::array<std::uint64_t, 3>& deformedExtents,
                                                           const std::array<double, 3>& deformedOrigin)
{
    DeformedGeometryInput input;
    input.field = pointView();
    input.solution = this;
    // An image without storage is passed as null, so the writer can tell that there are no
    // percentages.
    input.percentages = m_colorPercentages.size() ? &m_colorPercentages : nullptr;
    input.colours = &computational;
    input.presentColours = context.presentColours;
    // A colour without a law counts as not soft. The lambda holds the context by reference, which
    // is enough because input does not outlive this call.
    input.isSoft = [&context](unsigned char c) {
        const SmallStrainLaw* law = context.laws[c];
        return law != nullptr && law->law != nullptr && law->law->isSoft();
    };
    // A hybrid law does not count as a soft phase here, even when it reports itself soft. The
    // isSoft test must stay first: it is what rules out a null law before the second operand
    // dereferences it.
    for (unsigned char c : context.presentColours)
        if (input.isSoft(c) && !context.laws[c]->law->isHybrid())
            input.hasSoftPhase = true;
    input.fluidColour = static_cast<unsigned char>(keywords.getFluidColor());
    input.periodic = {keywords.getDeformGeometryPeriodicX(), keywords.getDeformGeometryPeriodicY(),
                      keywords.getDeformGeometryPeriodicZ()};
    input.deformedExtents = deformedExtents;
    input.deformedOrigin = deformedOrigin;
    input.recordFileName = inRunFolder("deformData.bin");
    // Both keywords are needed: asking for deformed solution fields without the deformed geometry
    // gives no records.
    input.writeRecords = keywords.getDeformGeometry() && keywords.getWriteDeformedSolutionFields();
    input.inputResampled = inputResampled(keywords);
    input.inputGrid = structureGrid;
    // Without a geometry the composite pairs, hybrid colours and member fractions keep the
    // defaults of the input record.
    if (geometry) {
        input.compositePairs = geometry->getHybridPairs();
        input.hybridColours = geometry->hybridColors();
        input.memberFraction = [geometry](std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char c) {
            return geometry->getVolume(x, y, z, c);
        };
    }
    // The extents requested are kept apart from the grid size that the writer returns, so later
    // code can use either.
    m_deformedExtents = input.deformedExtents;
    // The fft:: qualifier is required: inside this class the member functions of the same name
    // hide the free function.
    m_deformedGridSize = fft::writeDeformedGeometry(input, m_deformedGeometry, fileName,
                                                    keywords.getSymmetryOrVolumePreserving(),
                                                    keywords.getWriteVolumeInformationOnDeformedGeometry());
    // The buffer holds accumulators now, no longer the displacement.
    setBufferState(SolutionBufferState::Derived);
}

}  // namespace tessaro::fft
