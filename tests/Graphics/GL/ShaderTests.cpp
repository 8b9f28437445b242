/*
 * Covers shader loading, program linking, and program uniforms and attributes in a real context.
 * Shader::ReadSource is checked on files alone through parameterised cases. Shader::Load compiles
 * sources written to scratch files. ShaderProgram is checked for attaching, linking, the fixed
 * attribute locations it gives, and the log text it writes on failure. Its uniform setters, which
 * act only on names registered with AddParam, are read back through glGetUniform. LogCapture
 * collects the log lines that several tests assert on by text and level.
 */
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../GLTestSupport.h"
#include "../LinkedProgram.h"
#include "Graphics/Shader.h"
#include "Graphics/ShaderProgram.h"
#include "mrl/Hash.h"

namespace tvk {
namespace {

using test::LogCapture;
using test::PrintTo;

// One ReadSource case: its name, which also names the file, the file's text and the expected
// source.
struct SourceCase {
  const char* name;
  std::string file;
  std::string source;
};

class ShaderSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ShaderSourceTest, ReadsEachLineAfterALineFeed) {
  const SourceCase& c = GetParam();
  // The "stale" start shows that ReadSource replaces the string rather than appending to it.
  std::string source = "stale";
  ASSERT_TRUE(Shader::ReadSource(test::WriteTestFile(std::string(c.name) + ".glsl", c.file), source));
  EXPECT_EQ(source, c.source);
}

// One line of 5000 characters that must come through whole.
const std::string kLongLine(5000, 'x');

// ReadSource puts a line feed before each line it reads: "A\nB\n" gives "\nA\nB", a missing final
// break gives the same, "\n\nA\n" keeps its empty lines as three breaks before A, and an empty
// file gives "".
INSTANTIATE_TEST_SUITE_P(Cases, ShaderSourceTest,
                         ::testing::Values(SourceCase{"TwoLines", "A\nB\n", "\nA\nB"},
                                           SourceCase{"Empty", "", ""},
                                           SourceCase{"LastLineWithoutABreak", "A\nB", "\nA\nB"},
                                           SourceCase{"EmptyLinesKept", "\n\nA\n", "\n\n\nA"},
                                           SourceCase{"ALongLineWhole", kLongLine + "\nB\n", "\n" + kLongLine + "\nB"}),
                         test::CaseName());

TEST(ShaderSource, AFileThatCannotBeOpenedIsLogged) {
  LogCapture log;
  // The file is never written, and the error line must carry its full path.
  const std::string path = test::TemporaryFolder() + "absent.glsl";
  std::string source;
  EXPECT_FALSE(Shader::ReadSource(path, source));
  EXPECT_TRUE(log.Contains("Could not open file: " + path, mrl::LOG_ERROR));
}

// Declares in_Bin before in_Pos, so the locations the program gives cannot follow declaration
// order.
constexpr const char* kVertexDeclaringBinormalFirst =
    "#version 330 compatibility\n"
    "in vec3 in_Bin;\n"
    "in vec3 in_Tan;\n"
    "in vec3 in_Pos;\n"
    "out vec3 vColour;\n"
    "void main() { vColour = in_Bin + in_Tan; gl_Position = vec4(in_Pos, 1.0); }\n";

constexpr const char* kVertexDeclaringPositionFirst =
    "#version 330 compatibility\n"
    "in vec3 in_Pos;\n"
    "in vec3 in_Normal;\n"
    "in vec3 in_Bin;\n"
    "out vec3 vColour;\n"
    "void main() { vColour = in_Normal * in_Bin; gl_Position = vec4(in_Pos, 1.0); }\n";

// Every uniform type the setters know, used so the compiler keeps them.
constexpr const char* kFragment =
    "#version 330 compatibility\n"
    "in vec3 vColour;\n"
    "uniform float uFloat;\n"
    "uniform int uInt;\n"
    "uniform int uUnit;\n"
    "uniform vec2 uVec2;\n"
    "uniform vec3 uVec3;\n"
    "uniform vec4 uVec4;\n"
    "uniform vec4 uColour;\n"
    "uniform mat3 uMat3;\n"
    "uniform mat4 uBones[2];\n"
    "out vec4 outColour;\n"
    "void main() {\n"
    "  vec4 sum = vec4(vColour, uFloat) + float(uInt + uUnit) + vec4(uVec2, uVec3.xy) + uVec4 + uColour;\n"
    "  sum.xyz += uMat3 * vColour;\n"
    "  outColour = sum + uBones[0] * sum + uBones[1] * sum;\n"
    "}\n";

class ShaderTest : public test::GLTest {
 protected:
  // Loads a shader from source text written to a file of that name.
  static bool Load(Shader& shader, const std::string& name, const std::string& source, bool fragment) {
    return shader.Load(test::WriteTestFile(name, source), fragment);
  }
};

TEST_F(ShaderTest, ALineOfFiveThousandCharactersCompiles) {
  std::string sum = "const float kSum = 0.0";
  while (sum.size() < 5000) sum += " + 1.0";
  const std::string source = std::string("#version 330 compatibility\n") + sum + ";\n" +
                             "void main() { gl_Position = vec4(kSum); }\n";
  Shader shader;
  EXPECT_TRUE(Load(shader, "long.vert", source, false));
  GLint type = 0;
  // Querying the type shows that the shader compiled, and compiled as a vertex shader because
  // fragment was false.
  glGetShaderiv(shader.mName, GL_SHADER_TYPE, &type);
  EXPECT_EQ(type, GL_VERTEX_SHADER);
}

TEST_F(ShaderTest, ABrokenShaderLogsThePathAndTheCompilersText) {
  LogCapture log;
  Shader shader;
  const std::string path = test::WriteTestFile("broken.frag", "#version 330 compatibility\nvoid main() { nonsense; }\n");
  EXPECT_FALSE(shader.Load(path, true));
  // The fragment flag is kept even when compilation fails.
  EXPECT_TRUE(shader.mFragment);
  // Exactly one line names the path, at error level.
  const auto lines = log.Matching("Compile errors in: " + path + "!");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  // The compiler's text follows as its own level-8 line.
  const auto& messages = log.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages.back().level, mrl::LOG_ERROR);
  EXPECT_FALSE(messages.back().text.empty());
}

TEST_F(ShaderTest, AMissingFileFailsTheLoad) {
  LogCapture log;
  Shader shader;
  EXPECT_FALSE(shader.Load(test::TemporaryFolder() + "none.vert", false));
  // A missing file fails the load with the same message ReadSource logs.
  EXPECT_TRUE(log.Contains("Could not open file: ", mrl::LOG_ERROR));
}

struct AttributeCase {
  const char* name;
  const char* vertexSource;
};

class ProgramAttributeTest : public ShaderTest, public ::testing::WithParamInterface<AttributeCase> {};

// Both vertex sources must link with in_Pos at location 0 and in_Bin at location 6.
TEST_P(ProgramAttributeTest, FixedLocationsWhateverTheSourceDeclaresFirst) {
  Shader vertex;
  Shader fragment;
  ASSERT_TRUE(Load(vertex, std::string(GetParam().name) + ".vert", GetParam().vertexSource, false));
  ASSERT_TRUE(Load(fragment, "uniforms.frag", kFragment, true));
  ShaderProgram program("Attributes");
  program.AttachShader(&vertex);
  program.AttachShader(&fragment);
  ASSERT_TRUE(program.Link());
  EXPECT_EQ(glGetAttribLocation(program.mProgram, "in_Pos"), 0);
  EXPECT_EQ(glGetAttribLocation(program.mProgram, "in_Bin"), 6);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramAttributeTest,
                         ::testing::Values(AttributeCase{"BinormalFirst", kVertexDeclaringBinormalFirst},
                                           AttributeCase{"PositionFirst", kVertexDeclaringPositionFirst}),
                         test::CaseName());

// A repeated attach and a null attach add nothing: GL and mShaders both count one shader.
TEST_F(ShaderTest, AttachingAShaderTwiceAttachesItOnce) {
  Shader vertex;
  ASSERT_TRUE(Load(vertex, "twice.vert", kVertexDeclaringPositionFirst, false));
  ShaderProgram program("Twice");
  program.AttachShader(&vertex);
  program.AttachShader(&vertex);
  program.AttachShader(nullptr);
  GLint attached = 0;
  glGetProgramiv(program.mProgram, GL_ATTACHED_SHADERS, &attached);
  EXPECT_EQ(attached, 1);
  EXPECT_EQ(program.mShaders.size(), 1u);
}

// A shader without main compiles on its own but fails the link, which is logged as a warning
// naming the program.
TEST_F(ShaderTest, ALinkFailureLogsTheProgramsName) {
  LogCapture log;
  Shader vertex;  // compiles, but a program needs a main
  ASSERT_TRUE(Load(vertex, "nomain.vert", "#version 330 compatibility\nfloat Half(float x) { return x * 0.5; }\n",
                   false));
  Shader fragment;
  ASSERT_TRUE(Load(fragment, "link.frag", kFragment, true));
  ShaderProgram program("Unlinkable");
  program.AttachShader(&vertex);
  program.AttachShader(&fragment);
  EXPECT_FALSE(program.Link());
  const auto lines = log.Matching("Link errors in program: Unlinkable!");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_WARNING);
}

// A linked program using every uniform type, in use while a test runs.
class ProgramParamTest : public ShaderTest {
 protected:
  // The ASSERT ends the test if the position-first vertex source and kFragment fail to build.
  void SetUp() override {
    ShaderTest::SetUp();
    ASSERT_TRUE(mProgram.Build("Params", kVertexDeclaringPositionFirst, kFragment));
  }
  void TearDown() override {
    glUseProgram(0);
    ShaderTest::TearDown();
  }

  // Starts every value at −1 so that a read which writes nothing shows up in the comparison.
  std::vector<float> Floats(const char* name, size_t count) {
    std::vector<float> values(count, -1.0f);
    glGetUniformfv(mProgram->mProgram, glGetUniformLocation(mProgram->mProgram, name), values.data());
    return values;
  }
  GLint Int(const char* name) {
    GLint value = -1;
    glGetUniformiv(mProgram->mProgram, glGetUniformLocation(mProgram->mProgram, name), &value);
    return value;
  }

  test::LinkedProgram mProgram;
};

// A name not registered is logged at error level and its value stays at GL's default 0; uFloat is
// logged too, because nothing has registered it yet.
TEST_F(ProgramParamTest, AnUnregisteredNameIsLoggedAndSetsNothing) {
  LogCapture log;
  mProgram->SetParam("uFloat", 2.5f);
  mProgram->SetParam("uFoo", 1.0f);
  EXPECT_EQ(Floats("uFloat", 1)[0], 0.0f);
  const auto lines = log.Matching("Program param: uFoo not defined.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_EQ(log.Matching("Program param: uFloat not defined.").size(), 1u);

  log.Clear();
  // Once registered, the same call sets the value and logs nothing.
  mProgram->AddParam("uFloat");
  mProgram->SetParam("uFloat", 2.5f);
  EXPECT_EQ(Floats("uFloat", 1)[0], 2.5f);
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(ProgramParamTest, EverySetterReadsBackThroughGLGetUniform) {
  for (const char* name : {"uFloat", "uInt", "uUnit", "uVec2", "uVec3", "uVec4", "uColour", "uMat3", "uBones"}) {
    mProgram->AddParam(name);
  }
  // The location table still holds nine entries after the repeat.
  mProgram->AddParam("uFloat");  // a second registration changes nothing
  EXPECT_EQ(mProgram->mLocations.Size(), 9u);
  LogCapture log;
  mProgram->SetParam("uFloat", 0.75f);
  mProgram->SetParam("uInt", 1);
  // An unsigned value reads back as the int 3.
  mProgram->SetParam("uUnit", 3u);
  mProgram->SetParam("uVec2", mrl::Vector2f{1, 2});
  mProgram->SetParam("uVec3", mrl::Vector3f{3, 4, 5});
  mProgram->SetParam("uVec4", mrl::Vector4f{6, 7, 8, 9});
  mProgram->SetParam("uColour", mrl::Colour{0.1f, 0.2f, 0.3f, 0.4f});
  mProgram->SetParam("uMat3", std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9});
  mrl::Matrix4 bones[2] = {mrl::Matrix4::Translation(1, 2, 3), mrl::Matrix4::Scaling(4)};
  mProgram->SetParam("uBones", bones, 2);
  EXPECT_TRUE(log.Messages().empty());

  EXPECT_EQ(Floats("uFloat", 1), std::vector<float>{0.75f});
  EXPECT_EQ(Int("uInt"), 1);
  EXPECT_EQ(Int("uUnit"), 3);
  EXPECT_EQ(Floats("uVec2", 2), (std::vector<float>{1, 2}));
  EXPECT_EQ(Floats("uVec3", 3), (std::vector<float>{3, 4, 5}));
  EXPECT_EQ(Floats("uVec4", 4), (std::vector<float>{6, 7, 8, 9}));
  EXPECT_EQ(Floats("uColour", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  // The nine values read back in the order given, with no transpose.
  EXPECT_EQ(Floats("uMat3", 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  const std::vector<float> second = Floats("uBones[1]", 16);
  EXPECT_EQ(std::vector<float>(second.begin(), second.begin() + 1), std::vector<float>{4});
  // Translation(1, 2, 3) reads back with x at element 12 and z at 14, so the bone matrices go up
  // untransposed; Scaling(4) puts 4 first in the second matrix.
  EXPECT_EQ(Floats("uBones[0]", 16)[12], 1.0f);  // the translation row, untransposed
  EXPECT_EQ(Floats("uBones[0]", 16)[14], 3.0f);
}

TEST_F(ProgramParamTest, DisableAttributeActsOnlyOnARegisteredName) {
  // Maps in_Weights straight to location 3 through its hash, without AddParam.
  mProgram->mLocations.Insert(mrl::HashFunction<0>::Generate("in_Weights"), 3);
  glEnableVertexAttribArray(3);
  glEnableVertexAttribArray(4);
  LogCapture log;
  // The unregistered name is logged and attribute 4, which it might have touched, stays enabled.
  mProgram->DisableAttribute("in_Index");  // never registered
  EXPECT_TRUE(log.Contains("in_Index", mrl::LOG_ERROR));
  GLint enabled = 0;
  glGetVertexAttribiv(4, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 1);
  mProgram->DisableAttribute("in_Weights");
  glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  // Restores attribute 4 so later tests start with it off.
  glDisableVertexAttribArray(4);
}

// The program is destroyed at the end of the scope, but the attached shader, owned by its Shader
// object, must remain a valid GL shader.
TEST_F(ShaderTest, DestroyingAProgramLeavesItsShadersAlive) {
  Shader vertex;
  ASSERT_TRUE(Load(vertex, "kept.vert", kVertexDeclaringPositionFirst, false));
  GLuint program = 0;
  {
    ShaderProgram scoped("Scoped");
    scoped.AttachShader(&vertex);
    program = scoped.mProgram;
  }
  EXPECT_FALSE(glIsProgram(program));
  EXPECT_TRUE(glIsShader(vertex.mName));
}

}  // namespace
}  // namespace tvk
