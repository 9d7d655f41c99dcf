/*
 * Loads small shared libraries through the user-function wrappers and their managers, calls the
 * functions found in them and compares results, error texts and load counts. The wrappers are
 * tried first on their own, for good and for incomplete libraries. The managers are then checked
 * for handing out one shared object per library and for trying again after a failure. Plugin
 * folder, support contact, log callbacks and the libraries already resident are shared by the
 * whole process, so the fixture and the helpers reset them or measure against a starting value.
 */
#include "modules/particles/CollisionUDF.h"
#include "modules/particles/CollisionUDFManager.h"
#include "modules/particles/EnterParticleUDF.h"
#include "modules/particles/ParticleMotionUDF.h"
#include "modules/particles/PassThruUDF.h"
#include "modules/particles/PassThruUDFManager.h"

#include "core/TSUtilityLib/Logger.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>
#include <vector>

namespace tessaro {
namespace {

QString udfPath(const char* name)
{
    return QString::fromUtf8(TESSARO_TEST_UDF_DIR) + "/" + name + ".so";
}

// The plugin folder and the support contact are set through static functions and would outlast a
// test. TearDown puts both back to an empty string, so the outcome does not depend on the order of
// the tests.
class ParticleUDFTest : public ::testing::Test
{
protected:
    void SetUp() override { Plugin::setPluginFolder(QString::fromUtf8(TESSARO_TEST_UDF_DIR)); }
    void TearDown() override
    {
        Plugin::setPluginFolder(QString());
        ParticleMotionUDF::setSupportContact(QString());
    }
};

// Collects log text for as long as the object lives. The debug prefix is turned off so that the
// text can be compared as a whole. The destructor disables the callbacks before it removes this
// one, and the id from the registration is needed for that removal.
class DebugLines : public ILogCall
{
public:
    DebugLines()
    {
        setNoDebugPrefix(true);
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~DebugLines()
    {
        setLogCallbacksEnabled(false);
        removeLogCallback(m_id);
        setNoDebugPrefix(false);
    }
    void call(const char* text) override { lines += text; }
    std::string lines;

private:
    int m_id = 0;
};

// The entry hooks the library has run so far (libraries stay loaded, so the
// counter is shared by every load of one file).
int entryCount(const char* name)
{
    // RTLD_NOLOAD yields a handle only if the library is already resident, so asking for the count
    // cannot itself load it and run its hooks. A handle obtained this way still adds a reference,
    // which the dlclose below gives back.
    void* handle = ::dlopen(udfPath(name).toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return 0;
    const auto count = reinterpret_cast<int (*)()>(::dlsym(handle, "test_entryCount"));
    // A resident library without the counter function gives -1, which keeps it apart from the 0 of
    // a library that is not loaded.
    const int n = count != nullptr ? count() : -1;
    ::dlclose(handle);
    return n;
}

TEST_F(ParticleUDFTest, CollisionLibraryGetsTheRecordsAndReturnsItsResultByValue)
{
    CollisionUDF udf;
    ASSERT_TRUE(udf.load(udfPath("collision_named"))) << udf.errorText().toStdString();
    ASSERT_TRUE(udf.hasParameterNames);
    EXPECT_EQ(udf.numberOfParameters(), 2);
    EXPECT_STREQ(udf.nameOfParameter(1), "Bounce");

    // The braces zero all fields that are not set below. The inputs mostly differ from each other,
    // so a record laid out differently in host and library would show up as a wrong number in the
    // result.
    ParticleRecordUDF particle{};
    particle.position[0] = 1.0;
    particle.position[1] = 2.0;
    particle.position[2] = 3.0;
    particle.collisions[5] = 7;
    particle.status = -1;
    const CollisionRecordUDF contact{{0.0, 0.0, -1.0}, 5};
    const double parameters[] = {0.25, 0.0};
    const CollisionResultUDF result = udf.collision(&particle, &contact, parameters);
    EXPECT_EQ(result.position[2], 2.0);
    EXPECT_EQ(result.velocity[0], 5.0);
    EXPECT_EQ(result.velocity[1], 0.25);
    EXPECT_EQ(result.velocity[2], 6.0);
    EXPECT_EQ(result.status, 40);
}

TEST_F(ParticleUDFTest, MissingFunctionsAreNamedInTheErrorText)
{
    CollisionUDF unnamed;
    EXPECT_TRUE(unnamed.load(udfPath("collision_unnamed")));
    EXPECT_FALSE(unnamed.hasParameterNames) << "names are optional";

    // Loading does not stop at the first missing function: the text has one line for each, in a
    // fixed order.
    CollisionUDF collision;
    EXPECT_FALSE(collision.load(udfPath("empty")));
    EXPECT_EQ(collision.errorText(), "CollisionUDF: - no function 'udf_collision' found.\n"
                                     "CollisionUDF: - no function 'udf_numberOfMaterialParameters' found.\n");
    PassThruUDF passThrough;
    // This library is a working one for collisions, so the failure comes from the missing function
    // alone and not from the file.
    EXPECT_FALSE(passThrough.load(udfPath("collision_named")));
    EXPECT_EQ(passThrough.errorText(), "PassThroughUDF: - no function 'udf_passThrough' found.\n");
    EnterParticleUDF enter;
    EXPECT_FALSE(enter.load(udfPath("empty")));
    EXPECT_EQ(enter.errorText(), "EnterParticleUDF: - no function 'udf_enterParticle' found.\n");
    ParticleMotionUDF motion;
    EXPECT_FALSE(motion.load(udfPath("empty")));
    EXPECT_EQ(motion.errorText(), "ParticleMotionUDF: - no function 'udf_friction' found.\n"
                                  "ParticleMotionUDF: - no function 'udf_diffusivity' found.\n"
                                  "ParticleMotionUDF: - no function 'udf_force' found.\n");
}

TEST_F(ParticleUDFTest, MotionLibraryOfThe2015InterfaceFailsWithOneText)
{
    for (const QString& contact : {QString(), QString("the help desk")}) {
        // Set before the load, whose error text names the contact. An empty contact is replaced by
        // the words "your support contact".
        ParticleMotionUDF::setSupportContact(contact);
        ParticleMotionUDF motion;
        EXPECT_FALSE(motion.load(udfPath("motion2015")));
        EXPECT_EQ(motion.errorText().toStdString(),
                  "ParticleMotionUDF: - found Tessaro 2015 syntax.\n"
                  "Please update your UDF to Tessaro 2017 syntax.\n"
                  "If you need help, ask " +
                      (contact.isEmpty() ? std::string("your support contact") : contact.toStdString()) +
                      " for details.\n");
    }
}

TEST_F(ParticleUDFTest, MotionAndEnterLibrariesWork)
{
    ParticleMotionUDF motion;
    ASSERT_TRUE(motion.load(udfPath("motion"))) << motion.errorText().toStdString();
    const MotionRecordUDF record{1e-6, 1000.0, 4.0, 1.5e-5, 1.2, 6.6e-8, 293.0};
    EXPECT_EQ(motion.friction(&record), 8.0);
    EXPECT_DOUBLE_EQ(motion.diffusivity(&record, 3), 3 * 6.6e-8);
    // The three components come back as the first, fifth and last value of the record, which ties
    // down the field order across its whole length.
    const ForceUDF force = motion.force(&record);
    EXPECT_EQ(force.x, 1e-6);
    EXPECT_EQ(force.y, 1.2);
    EXPECT_EQ(force.z, 293.0);

    EnterParticleUDF enter;
    ASSERT_TRUE(enter.load(udfPath("enter"))) << enter.errorText().toStdString();
    std::vector<float> deposit(4, 0.0f);
    ParticleRecordUDF particle{};
    // With voxels of 1e-6 the position 2.5e-6 lies in voxel 2 along x, so the multiplicity of 3 is
    // expected in deposit[2] and the other entries stay zero.
    particle.position[0] = 2.5e-6;
    particle.multiplicity = 3;
    const DomainRecordUDF domain{1e-6, {4, 1, 1}, {0.0, 0.0, 0.0}};
    enter.enterParticle(&particle, &domain, deposit.data(), nullptr);
    EXPECT_EQ(deposit, (std::vector<float>{0.0f, 0.0f, 3.0f, 0.0f}));
}

TEST_F(ParticleUDFTest, ManagersLoadEachLibraryOnceAcrossThreads)
{
    CollisionUDFManager manager;
    // Another test may have loaded this file already and its counter lives on, so only the
    // increase from here on is compared.
    const int before = entryCount("collision_unnamed");
    std::vector<CollisionUDF*> found(8, nullptr);
    std::vector<std::thread> threads;
    // The vector has its full size before the first thread starts and each thread writes only its
    // own slot, so the test needs no lock. The index is captured by value because the loop goes on
    // changing it.
    for (std::size_t t = 0; t < found.size(); ++t)
        threads.emplace_back([&, t] { found[t] = manager.getCollisionUDF(udfPath("collision_unnamed")); });
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(found[0], nullptr);
    for (CollisionUDF* udf : found)
        EXPECT_EQ(udf, found[0]);
    EXPECT_EQ(entryCount("collision_unnamed"), before + 1) << "loaded once";
    EXPECT_NE(manager.getCollisionUDF(udfPath("collision_named")), found[0]);
}

TEST_F(ParticleUDFTest, PassThroughManagerRetriesALibraryThatFails)
{
    PassThruUDFManager manager;
    PassThruUDF* first = manager.getPassThruUDF(udfPath("passthrough"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.getPassThruUDF(udfPath("passthrough")), first);
    // All terms are exact binary fractions, 0.25 + 0.125 + 1 + 2 = 3.375, so the doubles can be
    // compared for equality.
    PassThroughRecordUDF data{};
    data.volumeFraction = 0.5;
    data.collisionRadius = 0.125;
    data.laterPoint[2] = 1.0;
    data.duration = 2.0;
    const double parameters[] = {0.5, 0.0};
    EXPECT_EQ(first->passThrough(&data, parameters), 0.25 + 0.125 + 1.0 + 2.0);

    // Created only now, so that nothing logged by the successful load above gets into the compared
    // text.
    DebugLines log;
    EXPECT_EQ(manager.getPassThruUDF(udfPath("missing")), nullptr);
    EXPECT_EQ(manager.getPassThruUDF(udfPath("missing")), nullptr);
    const std::string line = "PassThruUDFManager::getPassThruUDF: could not load UDF.\n";
    // Two requests give two lines: the failure is not remembered, and the second request tries to
    // load again.
    EXPECT_EQ(log.lines, line + line);
}

}  // namespace
}  // namespace tessaro
