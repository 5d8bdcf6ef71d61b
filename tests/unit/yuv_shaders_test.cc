// The shader arrays are their texts assembled, and the texts are the .psh
// files: a text changed without regenerating, or an array edited by hand,
// fails here, naming the first token that differs and its statement.
#include "d3d/shaders/yuv_shaders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ps2_assembler.h"

namespace quillon {
namespace av {
namespace {

struct ShaderCase {
  const char* file;
  const char* text;
  const DWORD* tokens;
  std::size_t count;
};

const ShaderCase kShaders[] = {
    {"i420_to_rgb.psh", kI420ToRgbShaderText, kI420ToRgbShader, kI420ToRgbShaderTokens},
    {"nv12_to_rgb.psh", kNv12ToRgbShaderText, kNv12ToRgbShader, kNv12ToRgbShaderTokens},
};

constexpr const char* kRegenerate =
    "; build the target regenerate_shaders (tools/shader_assembler)";

TEST(YuvShadersTest, ArraysAreTheTextsAssembled) {
  for (const ShaderCase& shader : kShaders) {
    SCOPED_TRACE(shader.file);
    const Assembly assembly = AssemblePs20(shader.text);
    ASSERT_TRUE(assembly.ok) << assembly.error;
    std::size_t at = 0;
    while (at < assembly.tokens.size() && at < shader.count &&
           assembly.tokens[at] == shader.tokens[at]) {
      ++at;
    }
    if (at == assembly.tokens.size() && at == shader.count) continue;
    // The statement whose tokens hold the first difference.
    std::string statement = "the end token";
    std::size_t first = 0;
    for (const AssembledStatement& s : assembly.statements) {
      if (at < first + s.tokens.size()) {
        statement = "line " + std::to_string(s.line) + " '" + s.text + "'";
        break;
      }
      first += s.tokens.size();
    }
    ADD_FAILURE() << "token " << at << " (" << statement << ") differs: the text gives "
                  << std::hex << std::showbase
                  << (at < assembly.tokens.size() ? assembly.tokens[at] : 0u)
                  << ", the array holds " << (at < shader.count ? shader.tokens[at] : 0u)
                  << std::dec << " (" << assembly.tokens.size() << " and " << shader.count
                  << " tokens)" << kRegenerate;
  }
}

TEST(YuvShadersTest, TextsAreTheShaderFiles) {
  for (const ShaderCase& shader : kShaders) {
    const std::string path = std::string(VUROZIZI3R_SHADER_DIR) + "/" + shader.file;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(file, shader.text) << path << " differs from its text in yuv_shaders.cc"
                                 << kRegenerate;
  }
}

}  // namespace
}  // namespace av
}  // namespace quillon
