/*
 * Tests the parts of the GL helpers that can be checked without drawing: the status messages of
 * FBO, the file reading of Shader, the guards of VBO and the depth limits of
 * ParticleSphereRenderer. Log output is captured and searched for the expected text, because
 * several of these failures are told apart by their message alone.
 */
#include "view/gl/FBO.h"
#include "view/gl/ParticleSphereRenderer.h"
#include "view/gl/Shader.h"
#include "view/gl/VBO.h"

#include "core/startup/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tessaro {
namespace {

TEST(FBOTest, CheckStatusNamesEveryIncompleteState)
{
    testing::LogCapture log;
    // A status of 0 passes like a complete one, and neither may log anything.
    EXPECT_TRUE(FBO::checkStatus(0));
    EXPECT_TRUE(FBO::checkStatus(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(log.text(), "");
    const struct
    {
        GLenum status;
        const char* message;
    } rows[] = {
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, "FBO: Framebuffer incomplete attachment.\n"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, "FBO: Framebuffer incomplete, missing attachment.\n"},
        {0x8CD9, "FBO: Framebuffer incomplete, attached images must have same dimensions.\n"},
        {0x8CDA, "FBO: Framebuffer incomplete, attached images must have same format.\n"},
        {0x8CDB, "FBO: Framebuffer incomplete, missing draw buffer.\n"},
        {0x8CDC, "FBO: Framebuffer incomplete, missing read buffer.\n"},
        {GL_FRAMEBUFFER_UNSUPPORTED, "FBO: Unsupported framebuffer format.\n"},
        {0x8D56, "FBO: Framebuffer incomplete, attachments must have same number of samples per pixel.\n"},
    };
    for (const auto& row : rows) {
        // Emptied for each row, so a message left by an earlier status cannot satisfy the search.
        log.clear();
        EXPECT_FALSE(FBO::checkStatus(row.status)) << row.status;
        EXPECT_NE(log.text().find(row.message), std::string::npos) << row.status << ": " << log.text();
    }
    log.clear();
    // An unlisted status is logged in decimal: 0x1234 is 4660.
    EXPECT_FALSE(FBO::checkStatus(0x1234));
    EXPECT_NE(log.text().find("FBO: An undefined error has occurred: 4660\n"), std::string::npos);
}

TEST(ShaderTest, ReadFileStopsAtNulAndReportsAMissingFile)
{
    {
        // Binary mode keeps the bytes as written. The enclosing block closes the stream, which
        // flushes the file before readFile() opens it.
        std::ofstream out("shader.glsl", std::ios::binary);
        out << "void main() {}";
        out.put('\0');
        out << "junk";
    }
    // The text ends before the NUL byte, so "junk" must not appear.
    EXPECT_EQ(Shader::readFile("shader.glsl"), "void main() {}");

    testing::LogCapture log;
    // A missing file gives the same empty string as an empty one would; the log line checked next
    // tells that it could not be opened.
    EXPECT_EQ(Shader::readFile("missing.glsl"), "");
    EXPECT_NE(log.text().find("Shader::readFile(): Error opening file missing.glsl\n"), std::string::npos);
    // Without a readable source no shader object is made.
    Shader shader;
    EXPECT_FALSE(shader.addFragmentShaderFile("missing.glsl"));
    EXPECT_FALSE(shader.isLinked());
}

TEST(VBOTest, DataCallsOnAnUncreatedBufferLogAndReturn)
{
    testing::LogCapture log;
    VBO buffer(GL_ARRAY_BUFFER);  // no context: creation fails
    EXPECT_FALSE(buffer.isCreated());
    EXPECT_NE(log.text().find("ERROR: generating OpenGL VBO!\n"), std::string::npos);
    const float data[3] = {1, 2, 3};
    // Neither call returns a result, so the captured messages are the evidence that both stopped
    // early.
    buffer.write(0, sizeof(data), data);
    buffer.allocate(sizeof(data), data);
    EXPECT_EQ(buffer.map(GL_READ_ONLY), nullptr);
    EXPECT_FALSE(buffer.unmap());
    EXPECT_FALSE(buffer.bind());
    EXPECT_NE(log.text().find("VBO::write(): buffer not created\n"), std::string::npos);
    EXPECT_NE(log.text().find("VBO::allocate(): buffer not created\n"), std::string::npos);
    EXPECT_NE(log.text().find("VBO::map(): buffer not created\n"), std::string::npos);
    EXPECT_NE(log.text().find("VBO::unmap(): buffer not created\n"), std::string::npos);
    // The usage is a plain member with a default, so it can be read even though creation failed.
    EXPECT_EQ(buffer.usage(), static_cast<GLenum>(GL_STATIC_DRAW));
}

TEST(ParticleSphereRendererTest, SphereDepthStaysWithinOneToSix)
{
    // Pairs of setting and expected depth: -3 and 0 rise to 1, 40 drops to 6, and values from 1 to
    // 6 stay as they are.
    const std::pair<int, int> cases[] = {{-3, 1}, {0, 1}, {1, 1}, {4, 4}, {6, 6}, {40, 6}};
    for (const auto& [setting, depth] : cases)
        EXPECT_EQ(ParticleSphereRenderer::sphereDepth(setting), depth) << setting;
}

}  // namespace
}  // namespace tessaro
