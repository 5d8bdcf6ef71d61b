// The ps_2_0 assembler against tokens written out by hand from the Direct3D 9
// shader code format, and the faults it refuses, each with its line.
#include "ps2_assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {
namespace av {
namespace {

using Tokens = std::vector<std::uint32_t>;

// Each statement is assembled after `context` in a shader that ends by
// writing oC0; only the statement's own tokens are compared. Register
// tokens: bit 31, the type's bits 0-2 at 28-30 and bits 3-4 at 11-12, the
// number, and the mask (16-19) or the swizzle (16-23) and modifier (24-27).
TEST(Ps2AssemblerTest, EncodesEachStatement) {
  // Worked through for "mul r1.w, -c3.y, c30.w": 0x80080001 is register 1 of type 0 with mask 8 (w
  // alone). 0xA1550003 is register 3 of type 2, modifier 1 for the minus, and swizzle 0x55, which
  // is y in all four two-bit fields. 0xA0FF001E is register 30 with w in all four. A plain operand
  // has swizzle 0xE4, the fields 0, 1, 2, 3 from the low end up.
  const struct {
    // Whole lines, each with its own newline: the statement is appended directly after them, and
    // its line number comes from counting these newlines.
    const char* context;
    const char* statement;
    // The instruction token comes first: the opcode in its low bits and, at 24-27, the number of
    // tokens that follow. So def starts 0x05000051 and has five more, the register and four
    // floats.
    Tokens expected;
  } kCases[] = {
      {"", "dcl v1", {0x0200001F, 0x80000000, 0x900F0001}},
      {"", "dcl t7.xyz", {0x0200001F, 0x80000000, 0xB0070007}},
      {"", "dcl_2d s15", {0x0200001F, 0x90000000, 0xA00F080F}},
      {"", "def c31, 0.5, -1, 2, 0.25",
       {0x05000051, 0xA00F001F, 0x3F000000, 0xBF800000, 0x40000000, 0x3E800000}},
      {"dcl t0\ndcl_2d s0\n", "texld r11, t0, s0", {0x03000042, 0x800F000B, 0xB0E40000, 0xA0E40800}},
      {"dcl t0\ndcl_2d s1\ntexld r2, t0, s1\n", "texld r3, r2, s1",
       {0x03000042, 0x800F0003, 0x80E40002, 0xA0E40801}},
      {"", "mov r0.xz, c0.yzxw", {0x02000001, 0x80050000, 0xA0C90000}},
      {"", "mov r0.rb, c0.a", {0x02000001, 0x80050000, 0xA0FF0000}},
      {"", "mad r0, c0, c1.zxyw, -c2.wzyx", {0x04000004, 0x800F0000, 0xA0E40000, 0xA0D20001,
                                             0xA11B0002}},
      {"", "mul r1.w, -c3.y, c30.w", {0x03000005, 0x80080001, 0xA1550003, 0xA0FF001E}},
      {"dcl v0\n", "add r5.xy, v0, -c7.z", {0x03000002, 0x80030005, 0x90E40000, 0xA1AA0007}},
      {"dcl t1\nmov r0.xyz, c1\n", "dp3 r9.y, r0, t1",
       {0x03000008, 0x80020009, 0x80E40000, 0xB0E40001}},
      {"", "mov oC3, c0", {0x02000001, 0x800F0803, 0xA0E40000}},
      {"", "MOV  r0.X ,  - C1.W", {0x02000001, 0x80010000, 0xA1FF0001}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.statement);
    // A std::string, because "ps_2_0\n" + c.context would add two pointers and not compile, and
    // because std::count below needs iterators.
    const std::string context = c.context;
    // The closing mov is there because a shader that never writes oC0 is refused, as the table of
    // faults below shows. Even the oC3 case needs it.
    const std::string text = "ps_2_0\n" + context + c.statement + "\nmov oC0, c0\n";
    const Assembly assembly = AssemblePs20(text);
    // An assertion leaves the whole test, so the first statement refused here also ends the cases
    // after it.
    ASSERT_TRUE(assembly.ok) << assembly.error;
    const int line = 2 + static_cast<int>(std::count(context.begin(), context.end(), '\n'));
    // Points into assembly.statements, which lives and stays unchanged until the end of this pass
    // of the loop.
    const AssembledStatement* found = nullptr;
    for (const AssembledStatement& s : assembly.statements) {
      if (s.line == line) found = &s;
    }
    // Must stop the test rather than just record a failure, since the next line dereferences
    // found.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tokens, c.expected);
  }
}

// A whole shader: the version token, comments of both kinds, blank lines,
// CRLF line ends and any case; the end token last.
TEST(Ps2AssemblerTest, AssemblesAWholeShader) {
  const Assembly assembly =
      AssemblePs20("// first\r\n\r\nPS_2_0 ; version\r\n  mov oC0, c0 // out\r\n");
  ASSERT_TRUE(assembly.ok) << assembly.error;
  // Between the version and end tokens are the three of the mov: opcode, oC0 with its full mask,
  // and c0 with the identity swizzle.
  EXPECT_EQ(assembly.tokens, (Tokens{0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF}));
  // The version counts as a statement of its own, the end token does not. Asserted, because the
  // lines below index both entries.
  ASSERT_EQ(assembly.statements.size(), 2u);
  EXPECT_EQ(assembly.statements[0].line, 3);
  // The text is neither the raw line nor all lower case: PS_2_0 comes back as ps_2_0 without its
  // comment, while oC0 below keeps its capital.
  EXPECT_EQ(assembly.statements[0].text, "ps_2_0");
  EXPECT_EQ(assembly.statements[1].line, 4);
  EXPECT_EQ(assembly.statements[1].text, "mov oC0, c0");
}

// Adds no separator, so the line has to bring its own newline.
std::string Repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// Most of these shaders also never write oC0, which is a fault in itself, so each case also checks
// that the expected fault is the one reported.
TEST(Ps2AssemblerTest, RefusesWhatPs20DoesNotAllow) {
  const std::string kOut = "mov oC0, c0\n";
  const std::string kSampling = "ps_2_0\ndcl t0\ndcl_2d s0\n";
  const struct {
    std::string text;
    const char* error;  // the whole message starts "line N: " and holds this
    int line;
  } kCases[] = {
      {"", "no ps_2_0 version statement", 1},
      {"mov oC0, c0\n", "the first statement must be ps_2_0", 1},
      {"ps_3_0\n" + kOut, "the first statement must be ps_2_0", 1},
      {"ps_2_0\nps_2_0\n", "a second version statement", 2},
      {"ps_2_0\nsub r0, c0, c1\n", "unknown instruction 'sub'", 2},
      {"ps_2_0\nmov_sat r0, c0\n", "unknown instruction 'mov_sat'", 2},
      {"ps_2_0\nmov r0, c0, c1\n", "mov takes 2 operands, not 3", 2},
      {"ps_2_0\nmov r0, c0,\n", "empty operand", 2},
      {"ps_2_0\nmov r0, , c0\n", "empty operand", 2},
      {"ps_2_0\nmov r12, c0\n", "past the last register of its kind in ps_2_0 (r11)", 2},
      {"ps_2_0\nmov r0, c32\n", "(c31)", 2},
      {"ps_2_0\ndcl t8\n", "(t7)", 2},
      {"ps_2_0\ndcl v2\n", "(v1)", 2},
      {"ps_2_0\ndcl_2d s16\n", "(s15)", 2},
      {"ps_2_0\nmov oC4, c0\n", "(oC3)", 2},
      {"ps_2_0\nmov x0, c0\n", "'x0' is not a register", 2},
      {"ps_2_0\nmov r, c0\n", "'r' is not a register", 2},
      {"ps_2_0\nmov r1x, c0\n", "'r1x' is not a register", 2},
      {"ps_2_0\nmov r-1, c0\n", "'r-1' is not a register", 2},
      {kSampling + "mov r0, s0\n", "'s0' cannot be read by an arithmetic instruction", 4},
      {"ps_2_0\nmov c0, c1\n", "'c0' cannot be written by an arithmetic instruction", 2},
      {kSampling + "texld r0.xy, t0, s0\n", "texld writes a whole temporary register", 4},
      {kSampling + "texld oC0, t0, s0\n", "texld writes a whole temporary register", 4},
      {kSampling + "texld r0, t0.x, s0\n", "texld's sources take no swizzle or modifier", 4},
      {kSampling + "texld r0, -t0, s0\n", "texld's sources take no swizzle or modifier", 4},
      {kSampling + "texld r0, c0, s0\n", "'c0' cannot be texld's coordinates", 4},
      {kSampling + "texld r0, t0, t0\n", "'t0' cannot be texld's sampler", 4},
      {"ps_2_0\ndcl_2d s0\ntexld r0, t0, s0\n", "'t0' is not declared", 3},
      {"ps_2_0\ndcl t0\ntexld r0, t0, s1\n", "'s1' is not declared", 3},
      {"ps_2_0\nmov r0, v0\n", "'v0' is not declared", 2},
      {"ps_2_0\nmov r0, c0\ndcl t0\n", "dcl after the first instruction", 3},
      {"ps_2_0\nmov r0, c0\ndcl_2d s0\n", "dcl_2d after the first instruction", 3},
      {"ps_2_0\nmov r0, c0\ndef c1, 0, 0, 0, 0\n", "def after the first instruction", 3},
      {"ps_2_0\ndcl t0\ndcl t0.xy\n", "'t0.xy' declared twice", 3},
      {"ps_2_0\ndcl_2d s0\ndcl_2d s0\n", "'s0' declared twice", 3},
      {"ps_2_0\ndcl s0\n", "'s0' cannot be declared by dcl", 2},
      {"ps_2_0\ndcl_2d t0\n", "'t0' cannot be declared by dcl_2d", 2},
      {"ps_2_0\ndcl_2d s0.xy\n", "a sampler takes no write mask", 2},
      {"ps_2_0\ndef c0, 1, 2, 3\n", "def takes 5 operands, not 4", 2},
      {"ps_2_0\ndef c0, 1, 2, 3, x\n", "'x' is not a number", 2},
      {"ps_2_0\ndef c0, 1, 2, 3, 1.5f\n", "'1.5f' is not a number", 2},
      {"ps_2_0\ndef r0, 1, 2, 3, 4\n", "'r0' cannot be defined by def", 2},
      {"ps_2_0\ndef c0.x, 1, 2, 3, 4\n", "'c0.x' is not a register", 2},
      {"ps_2_0\ndef c1, 0, 0, 0, 0\ndef c1, 1, 1, 1, 1\n", "'c1' defined twice", 3},
      {"ps_2_0\nmov r0.yx, c0\n", "a write mask names components once each, in order", 2},
      {"ps_2_0\nmov r0.xx, c0\n", "a write mask names components once each, in order", 2},
      {"ps_2_0\nmov r0.q, c0\n", "a write mask names components once each, in order", 2},
      {"ps_2_0\nmov r0., c0\n", "an empty write mask", 2},
      {"ps_2_0\nmov r0, c0.xy\n", "ps_2_0 allows .xyzw, .yzxw, .zxyw, .wzyx and single", 2},
      {"ps_2_0\nmov r0, c0.wxyz\n", "ps_2_0 allows", 2},
      {"ps_2_0\nmov r0, c0.q\n", "a swizzle's components are x, y, z, w", 2},
      {"ps_2_0\nmov r0, c0.xyzwx\n", "a swizzle has one to four components", 2},
      {"ps_2_0\nmov r0, c0.\n", "a swizzle has one to four components", 2},
      {"ps_2_0\nadd oC0, c0, c1\n", "ps_2_0 writes oC# with a full mov only", 2},
      {"ps_2_0\nmov oC0.xyz, c0\n", "ps_2_0 writes oC# with a full mov only", 2},
      {"ps_2_0\nmov oC0, c0\nmov oC0, c1\n", "oC0 written twice", 3},
      {"ps_2_0\nmov oC1, c0\n", "oC0 is never written", 2},
      {"ps_2_0\nmov r0, r1\n", "'r1' reads a component not written before", 2},
      // Partly written: the w of r0 is read by the full mov, and dp3 reads z.
      {"ps_2_0\nmov r0.xyz, c0\nmov oC0, r0\n", "'r0' reads a component not written", 3},
      {"ps_2_0\nmov r0.xy, c0\ndp3 r1.x, r0, c1\n", "'r0' reads a component not written", 3},
      {"ps_2_0\nmov r0.x, c0\nmov r1.y, r0.y\n", "'r0.y' reads a component not written", 3},
      {kSampling + "texld r0, r1, s0\n", "'r1' reads a component not written", 4},
      {kSampling + Repeated("texld r0, t0, s0\n", 33) + kOut, "more than 32 texture", 4 + 32},
      {"ps_2_0\n" + Repeated("mov r0, c0\n", 65) + kOut, "more than 64 arithmetic", 2 + 64},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const Assembly assembly = AssemblePs20(c.text);
    EXPECT_FALSE(assembly.ok);
    // A refused shader gives back no tokens at all, not those assembled before the fault.
    EXPECT_TRUE(assembly.tokens.empty());
    const std::string prefix = "line " + std::to_string(c.line) + ": ";
    EXPECT_EQ(assembly.error.rfind(prefix, 0), 0u) << assembly.error;
    EXPECT_NE(assembly.error.find(c.error), std::string::npos) << assembly.error;
  }
}

// The limits themselves are allowed: 32 texture and 64 arithmetic
// instructions, the last register of each kind.
TEST(Ps2AssemblerTest, AcceptsTheLimits) {
  // The 62 adds and the two movs make 64 arithmetic instructions. The four dcl and def statements
  // come on top of that, so the shader passes only if they are not counted. The texlds write all
  // of r11 before the first add reads it, as the check for unwritten components requires.
  const std::string texture = "ps_2_0\ndcl t7\ndcl v1\ndcl_2d s15\ndef c31, 0, 0, 0, 1\n" +
                              Repeated("texld r11, t7, s15\n", 32) +
                              Repeated("add r11, r11, v1\n", 62) + "mov oC3, c31\nmov oC0, r11\n";
  const Assembly assembly = AssemblePs20(texture);
  EXPECT_TRUE(assembly.ok) << assembly.error;
}

}  // namespace
}  // namespace av
}  // namespace quillon
