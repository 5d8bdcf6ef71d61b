// A Direct3D 9 pixel shader assembler for the ps_2_0 subset the library's
// shaders use: the version, dcl (t#, v#), dcl_2d (s#), def, texld, mov, add,
// mad, mul, dp3; write masks, swizzles, negation; ';' and '//' comments.
// Platform-free: its output is the shader's 32-bit tokens, from the version
// token to the end token, each instruction token with its length (bits 24-27).
#ifndef VUROZIZI3R_TOOLS_SHADER_ASSEMBLER_PS2_ASSEMBLER_H_
#define VUROZIZI3R_TOOLS_SHADER_ASSEMBLER_PS2_ASSEMBLER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {
namespace av {

// One statement of the source and the tokens it became.
struct AssembledStatement {
  int line = 0;       // 1-based line of the source
  std::string text;   // the statement without its comment, spaces collapsed
  std::vector<std::uint32_t> tokens;
};

struct Assembly {
  bool ok = false;
  // The whole shader, the version token first and the end token last.
  std::vector<std::uint32_t> tokens;
  // Statement by statement; the end token is in `tokens` only.
  std::vector<AssembledStatement> statements;
  // When not ok: "line N: what is wrong" for the first fault found.
  std::string error;
};

// Assembles `text`. Besides the syntax it refuses what ps_2_0 does not
// allow in this subset: registers out of range (r0-r11, c0-c31, t0-t7,
// v0-v1, s0-s15, oC0-oC3), a register kind where the instruction takes
// another, t#, v# or s# used before their dcl, declarations or def after
// the first instruction, swizzles other than .xyzw, .yzxw, .zxyw, .wzyx and
// the replicates, a modifier or mask on texld's sources, oC# written by
// anything but a full mov, and more than 32 texture or 64 arithmetic
// instructions. Other limits are left to the platform's validator.
Assembly AssemblePs20(std::string_view text);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_TOOLS_SHADER_ASSEMBLER_PS2_ASSEMBLER_H_
