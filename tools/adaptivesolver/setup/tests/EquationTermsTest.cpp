/*
 * Checks how a settings node is turned into the solver's equation terms and boundary description.
 * Both constructors read tagged text, put defaults where a tag is missing, and also record
 * settings under a name in storage that outlives the object, which the tests read through
 * recordedSetting. Terms that cannot be used end in a FatalError whose message is written to
 * error.txt as well.
 */
#include "tools/adaptivesolver/setup/EquationTerms.h"

#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;

// Returns the message of the fatal error, or an empty text when the terms are accepted.
std::string fatalOf(const std::string& termsText)
{
    const SettingsNode terms("terms", termsText);
    ::testing::internal::CaptureStdout();
    // Captured output has to be released on both ways out, since the test library allows one
    // capture of stdout at a time.
    try {
        EquationTerms<TermsKind::NavierStokes> t(terms);
    } catch (const FatalError& e) {
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(readFile("error.txt"), e.what());
        return e.what();
    }
    ::testing::internal::GetCapturedStdout();
    return "";
}

TEST(EquationTermsTest, ChecksReportInTheirOrder)
{
    // The first text breaks three rules, and each of the next two drops the one just reported.
    // This fixes the order as relaxation, viscosity, voxel length.
    EXPECT_EQ(fatalOf("<voxellength>0</voxellength><viscosity>0</viscosity>"
                      "<relaxation><VelocityY>0</VelocityY></relaxation>"),
              "Relaxation must not be zero");
    EXPECT_EQ(fatalOf("<voxellength>0</voxellength><viscosity>0</viscosity>"), "Viscosity must not be zero");
    EXPECT_EQ(fatalOf("<voxellength>0</voxellength>"), "Voxellength must not be zero");
    // An empty tag reads as zero and is refused, whereas a missing tag falls back to 1.
    EXPECT_EQ(fatalOf("<voxellength></voxellength>"), "Voxellength must not be zero");
    // The check is for zero alone, so negative values pass.
    EXPECT_EQ(fatalOf("<viscosity>-2</viscosity><voxellength>-1</voxellength>"), "");
    EXPECT_EQ(fatalOf("<relaxation><Pressure>0</Pressure></relaxation>"), "Relaxation must not be zero");
}

TEST(EquationTermsTest, BlocksAndRelaxationFromTheTermsNode)
{
    const SettingsNode terms("terms",
                             "<viscosity>0.001</viscosity><voxellength>1e-06</voxellength><density>1000</density>"
                             "<relaxation><VelocityY>0.5</VelocityY></relaxation>");
    const EquationTerms<TermsKind::NavierStokesBrinkman> navier(terms);
    EXPECT_EQ(navier.voxelLength(), 1e-6);
    // One number from the node fills all nine entries of a block, not just its diagonal.
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(navier.viscosity()[k], 0.001);
        EXPECT_EQ(navier.density()[k], 1000.0);
    }
    EXPECT_TRUE(navier.relaxation().active);
    EXPECT_EQ(navier.relaxation().velocity[1], std::make_pair(0.5, 0.5));
    // The complement is one minus the factor, here 1 - 0.5. Pressure has no tag, and its
    // complement stays 0.
    EXPECT_EQ(navier.relaxation().velocityComplement[1], std::make_pair(0.5, 0.5));
    EXPECT_EQ(navier.relaxation().pressureComplement, 0.0);
    EXPECT_EQ(recordedSetting("viscosity"), "0.001");
    EXPECT_EQ(recordedSetting("voxellength"), "1e-06");

    // An empty node shows the defaults: length and viscosity 1, density 0, no relaxation.
    const EquationTerms<TermsKind::Stokes> stokes(SettingsNode::emptyNode());
    EXPECT_EQ(stokes.voxelLength(), 1.0);
    EXPECT_EQ(stokes.viscosity()[4], 1.0);
    EXPECT_EQ(stokes.density()[0], 0.0);
    EXPECT_FALSE(stokes.relaxation().active);
}

TEST(EquationTermsTest, BoundarySetupRecordsFamiliesAndLayers)
{
    const SettingsNode vinPout("cells",
                               "<dir>0</dir><domain>(0,0,0)(10,8,6)</domain><(-1,0,0)>VinPoutIn</(-1,0,0)>"
                               "<(1,0,0)>VinPoutOut</(1,0,0)><(0,-1,0)>Symmetric</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>"
                               "<inlet>12.0</inlet><outlet>3</outlet>");
    const BoundarySetup a(vinPout);
    EXPECT_EQ(a.flowDirection, 0u);
    EXPECT_EQ(a.faceType[0], 7);
    EXPECT_EQ(a.faceType[1], 6);
    // Face 4, the lower z face, has no tag and gets type 0, periodic.
    EXPECT_EQ(a.faceType[4], 0);
    // Counted from one, so that 0 can mean no such face: face 1 is stored as 2.
    EXPECT_EQ(a.vinPoutOutFace, 2u);
    EXPECT_EQ(a.box.upper[1], 8);
    EXPECT_EQ(recordedSetting("BoundaryConditionX"), "VinPout");
    EXPECT_EQ(recordedSetting("BoundaryConditionY"), "NoSlip");  // the upper face's family
    // The length is recorded as the deck's text, which is why "12.0" keeps its decimals.
    EXPECT_EQ(recordedSetting("InletLengthX"), "12.0");
    EXPECT_EQ(recordedSetting("OutletLengthX"), "3");

    const SettingsNode periodicY("cells", "<dir>1</dir><(0,-1,0)>PeriodicIn</(0,-1,0)><(0,1,0)>PeriodicOut</(0,1,0)>"
                                          "<(-1,0,0)>UnknownIn</(-1,0,0)><inlet>12</inlet>");
    const BoundarySetup b(periodicY);
    EXPECT_EQ(b.faceType[2], 1);
    EXPECT_EQ(b.faceType[3], 2);
    // The unknown name "UnknownIn" becomes type 0 without an error.
    EXPECT_EQ(b.faceType[0], 0);
    EXPECT_EQ(b.vinPoutOutFace, 0u);
    EXPECT_EQ(recordedSetting("BoundaryConditionY"), "Periodic");
    EXPECT_EQ(recordedSetting("InletLengthY"), "12");
    // The first setup left "12.0" here. The flow now runs along y, so the x entry has to be
    // overwritten with 0 and not left over.
    EXPECT_EQ(recordedSetting("InletLengthX"), "0");
    EXPECT_EQ(recordedSetting("OutletLengthY"), "0");
    EXPECT_EQ(boundaryTypeOf("periodic"), 0);
    EXPECT_EQ(boundaryTypeOf("SymmetricOut"), 5);
    // Only the exact, whole name counts: case, a prefix or a trailing space
    // fall back to "Periodic".
    EXPECT_EQ(boundaryTypeOf("NoSlip"), 8);
    for (const char* name : {"noslip", "NOSLIP", "symmetric", "Symmetric ", "Symmetri", "VinPoutOutX"})
        EXPECT_EQ(boundaryTypeOf(name), 0) << name;
}

}  // namespace
}  // namespace tessaro::Ramix
