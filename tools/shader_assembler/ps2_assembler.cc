/*
 * Turns ps_2_0 assembly text into Direct3D 9 shader tokens in a single pass, one line at a time. A
 * statement is split into an opcode and operands, its handler parses and checks the registers, and
 * the tokens gather in a scratch statement that joins the result after the handler succeeds. The
 * checks rest on what earlier lines left behind: registers declared, temporary components written,
 * colour outputs used and instructions counted, so the order of statements matters. The first
 * fault records a message and stops the run, and the caller then gets that message without any
 * tokens.
 */
#include "ps2_assembler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace quillon {
namespace av {
namespace {

// Tokens of the Direct3D 9 shader code format.
constexpr std::uint32_t kVersionPs20 = 0xFFFF0200;
constexpr std::uint32_t kEndToken = 0x0000FFFF;
// RegisterBits sets this on registers, and the dcl handlers set it on the usage token. The four
// raw floats after a def register are emitted without it.
constexpr std::uint32_t kParameterBit = 0x80000000;  // set on every non-instruction token
constexpr int kLengthShift = 24;                     // instruction length, bits 24-27
constexpr int kMaskShift = 16;                       // destination write mask, bits 16-19
constexpr int kSwizzleShift = 16;                    // source swizzle, bits 16-23
constexpr std::uint32_t kNegate = 1u << 24;          // source modifier 1, bits 24-27
constexpr std::uint32_t kSampler2d = 2u << 27;       // dcl texture type, bits 27-30
constexpr std::uint32_t kFullMask = 0xF;
// Two bits per output component, lowest first: 0xE4 is 11 10 01 00 in binary, so x reads 0, y
// reads 1, z reads 2 and w reads 3.
constexpr std::uint32_t kIdentitySwizzle = 0xE4;     // .xyzw

// The values go unshifted into the low bits of the instruction token, so they must stay the
// format's own numbers.
enum Opcode : std::uint32_t {
  kMov = 1,
  kAdd = 2,
  kMad = 4,
  kMul = 5,
  kDp3 = 8,
  kDcl = 31,
  kTexld = 66,
  kDef = 81,
};

// The register kinds of the subset, with their name in the text (matched
// in lower case), their type number in the token format and how many
// ps_2_0 has.
enum class Kind { kTemp, kConst, kTexcoord, kColour, kSampler, kColourOut };
// The count is the bound ParseRegister enforces, so the highest legal number is count - 1. For
// temporaries it must agree with the size of written_, which is indexed by register number.
struct KindInfo {
  Kind kind;
  const char* name;
  std::uint32_t type;
  int count;
};
constexpr std::array<KindInfo, 6> kKinds = {{
    {Kind::kTemp, "r", 0, 12},
    {Kind::kConst, "c", 2, 32},
    {Kind::kTexcoord, "t", 3, 8},
    {Kind::kColour, "v", 1, 2},
    {Kind::kSampler, "s", 10, 16},
    {Kind::kColourOut, "oC", 8, 4},
}};

// The enumerators all have a row in kKinds, so the fallback is not reached. A new kind added
// without a row would be encoded as an r register.
const KindInfo& InfoOf(Kind kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kKinds[0];
}

struct Register {
  Kind kind = Kind::kTemp;
  int number = 0;
};

// Lets registers be keys of declared_. The kind is compared first, so t0 and v0 are different
// entries despite the equal number.
bool operator<(const Register& a, const Register& b) {
  return std::pair(static_cast<int>(a.kind), a.number) <
         std::pair(static_cast<int>(b.kind), b.number);
}

// The register type is split: bits 0-2 at 28-30, bits 3-4 at 11-12.
std::uint32_t RegisterBits(const Register& reg) {
  // For s0 the type is 10, binary 01010: the low three bits give 2 << 28, the upper two give 8 <<
  // 8, and with the parameter bit the token is 0xA0000800.
  const std::uint32_t type = InfoOf(reg.kind).type;
  return kParameterBit | ((type & 0x7) << 28) | ((type & 0x18) << 8) |
         static_cast<std::uint32_t>(reg.number);
}

struct Destination {
  Register reg;
  std::uint32_t mask = kFullMask;  // bit 0 = x ... bit 3 = w
};

struct Source {
  Register reg;
  std::uint32_t swizzle = kIdentitySwizzle;  // two bits per component
  bool negate = false;
  // Tests the parsed value, not the spelling, so a source written with .xyzw is as plain as one
  // with no swizzle.
  bool plain() const { return swizzle == kIdentitySwizzle && !negate; }
  // The component that output component `i` reads.
  int Selects(int i) const { return static_cast<int>((swizzle >> (2 * i)) & 3); }
};

// r0 with the full mask becomes 0x800F0000.
std::uint32_t Encode(const Destination& dst) {
  return RegisterBits(dst.reg) | (dst.mask << kMaskShift);
}

// -c1.x becomes 0xA1000001: parameter bit, type 2 at bit 28, the negate modifier at bit 24,
// swizzle 0 and number 1.
std::uint32_t Encode(const Source& src) {
  return RegisterBits(src.reg) | (src.swizzle << kSwizzleShift) |
         (src.negate ? kNegate : 0);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters because std::tolower is undefined for negative values other than EOF, which a
  // plain char can hold for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the caller's text, so that text must outlive the result. Carriage returns
// count as space, which lets lines ending in CR LF parse like the others.
std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The index of a component letter (x y z w or r g b a), or -1.
int ComponentIndex(char c) {
  // The lookup knows lower case letters alone; both callers pass text that went through Lower.
  static constexpr std::string_view kXyzw = "xyzw";
  static constexpr std::string_view kRgba = "rgba";
  const std::size_t at = kXyzw.find(c);
  if (at != std::string_view::npos) return static_cast<int>(at);
  const std::size_t at_rgba = kRgba.find(c);
  return at_rgba != std::string_view::npos ? static_cast<int>(at_rgba) : -1;
}

// Parses one source statement after another; the first fault ends it.
class Assembler {
 public:
  // Good for one call per object: the counters and sets are not reset, and the result is moved out
  // at the end.
  Assembly Run(std::string_view text) {
    std::size_t start = 0;
    for (int line_number = 1;; ++line_number) {
      const std::size_t end = text.find('\n', start);
      line_ = line_number;
      if (!Statement(text.substr(start, end == std::string_view::npos ? end : end - start))) {
        return Failed();
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    // What is missing at the end is told at the last statement.
    line_ = assembly_.statements.empty() ? 1 : assembly_.statements.back().line;
    if (!have_version_) {
      Fail("no ps_2_0 version statement");
      return Failed();
    }
    // This can be judged only after the last line, since the write may stand anywhere among the
    // instructions.
    if (colour_written_.count(0) == 0) {
      Fail("oC0 is never written");
      return Failed();
    }
    assembly_.tokens.push_back(kEndToken);
    assembly_.ok = true;
    // A member is not moved implicitly on return; without std::move the token and statement
    // vectors would be copied.
    return std::move(assembly_);
  }

 private:
  // Keeps the first message, so a caller further up cannot replace the precise one. The result is
  // false in either case, which lets checks end with "return Fail(...)"; the parsers call it and
  // return nullopt, and their callers then just pass false on.
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }

  // Builds a fresh Assembly so that tokens and statements gathered before the fault do not reach
  // the caller.
  Assembly Failed() {
    Assembly failed;
    failed.error = error_;
    return failed;
  }

  bool Statement(std::string_view line) {
    const std::size_t semicolon = line.find(';');
    const std::size_t slashes = line.find("//");
    // npos is the largest size_t, so std::min picks whichever comment mark comes first, and with
    // neither present substr keeps the whole line.
    line = Trim(line.substr(0, std::min(semicolon, slashes)));
    // Blank and comment lines succeed without adding a statement, and may therefore stand before
    // the version.
    if (line.empty()) return true;

    std::size_t word_end = 0;
    while (word_end < line.size() &&
           std::isspace(static_cast<unsigned char>(line[word_end])) == 0) {
      ++word_end;
    }
    const std::string opcode = Lower(line.substr(0, word_end));
    std::vector<std::string_view> operands;
    std::string_view rest = Trim(line.substr(word_end));
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view operand = Trim(rest.substr(0, comma));
      // Catches a gap between commas, as in "add r0,,r1".
      if (operand.empty()) return Fail("empty operand in '" + std::string(line) + "'");
      operands.push_back(operand);
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
      // A trailing comma would otherwise end the loop quietly, and "dcl t0," would pass as having
      // one operand.
      if (Trim(rest).empty()) return Fail("empty operand in '" + std::string(line) + "'");
    }

    // Finish moves the previous statement away, so the scratch has to be rebuilt before it is used
    // again.
    statement_ = AssembledStatement{};
    statement_.line = line_;
    statement_.text = opcode;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      // Rebuilds the text from its parts: "MOV  r0 ,c0" is kept as "mov r0, c0". The opcode is in
      // lower case, while operands keep their case.
      statement_.text += (i == 0 ? " " : ", ");
      statement_.text += std::string(operands[i]);
    }

    if (!have_version_) {
      if (opcode != "ps_2_0" || !operands.empty()) {
        return Fail("the first statement must be ps_2_0, not '" + std::string(line) + "'");
      }
      have_version_ = true;
      Emit(kVersionPs20);
      return Finish();
    }
    if (opcode == "ps_2_0") return Fail("a second version statement");
    // Here and below, Finish runs only if the handler returned true, so tokens of a half-built
    // statement never enter the shader.
    if (opcode == "dcl") return Declaration(operands) && Finish();
    if (opcode == "dcl_2d") return SamplerDeclaration(operands) && Finish();
    if (opcode == "def") return Definition(operands) && Finish();
    if (opcode == "texld") return TextureLoad(operands) && Finish();
    // The number beside the opcode counts sources; Arithmetic adds one for the destination.
    static const std::map<std::string, std::pair<Opcode, std::size_t>> kArithmetic = {
        {"mov", {kMov, 1}}, {"add", {kAdd, 2}}, {"mad", {kMad, 3}},
        {"mul", {kMul, 2}}, {"dp3", {kDp3, 2}}};
    const auto found = kArithmetic.find(opcode);
    if (found == kArithmetic.end()) return Fail("unknown instruction '" + opcode + "'");
    return Arithmetic(opcode, found->second.first, found->second.second, operands) && Finish();
  }

  void Emit(std::uint32_t token) { statement_.tokens.push_back(token); }

  bool Finish() {
    // The tokens must be copied before statement_ is moved from on the next step, or there would
    // be nothing dependable left to copy.
    assembly_.tokens.insert(assembly_.tokens.end(), statement_.tokens.begin(),
                            statement_.tokens.end());
    assembly_.statements.push_back(std::move(statement_));
    return true;
  }

  // An instruction token: opcode and the count of tokens after it.
  void EmitInstruction(Opcode opcode, std::size_t parameters) {
    // The parameter count must equal the number of Emit calls that follow, because readers of the
    // stream use it to find the next instruction. A mad has four parameters and becomes
    // 0x04000004.
    Emit(static_cast<std::uint32_t>(opcode) |
         (static_cast<std::uint32_t>(parameters) << kLengthShift));
  }

  bool Count(std::size_t operands, std::size_t wanted, const char* name) {
    if (operands == wanted) return true;
    return Fail(std::string(name) + " takes " + std::to_string(wanted) + " operands, not " +
                std::to_string(operands));
  }

  bool BeforeInstructions(const char* name) {
    // instructions_ counts texld and arithmetic statements, so dcl and def may be mixed in any
    // order among themselves.
    if (instructions_ == 0) return true;
    return Fail(std::string(name) + " after the first instruction");
  }

  std::optional<Register> ParseRegister(std::string_view text) {
    const std::string name = Lower(text);
    std::size_t letters = 0;
    while (letters < name.size() && std::isalpha(static_cast<unsigned char>(name[letters])) != 0) {
      ++letters;
    }
    // The whole run of leading letters has to match a name, so "rc1" is not taken for an r
    // register.
    const std::string prefix = name.substr(0, letters);
    const KindInfo* info = nullptr;
    for (const KindInfo& candidate : kKinds) {
      if (prefix == Lower(candidate.name)) info = &candidate;
    }
    int number = -1;
    // These point into the local copy made by Lower, which stays alive until the function returns.
    const char* first = name.data() + letters;
    const char* last = name.data() + name.size();
    const auto parsed = std::from_chars(first, last, number);
    // std::from_chars accepts a minus sign, so the digit test is what refuses "r-1". The test on
    // parsed.ptr refuses leftovers such as "r1x", and a number too large for int is refused
    // through parsed.ec.
    if (info == nullptr || letters == name.size() || parsed.ec != std::errc() ||
        parsed.ptr != last || !std::isdigit(static_cast<unsigned char>(*first))) {
      Fail("'" + std::string(text) + "' is not a register");
      return std::nullopt;
    }
    // The number is known to be zero or more here, so passing this test makes it a valid index for
    // the per-register state.
    if (number >= info->count) {
      Fail("'" + std::string(text) + "' is past the last register of its kind in ps_2_0 (" +
           info->name + std::to_string(info->count - 1) + ")");
      return std::nullopt;
    }
    return Register{info->kind, number};
  }

  std::optional<Destination> ParseDestination(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::optional<Register> reg = ParseRegister(text.substr(0, dot));
    if (!reg) return std::nullopt;
    Destination dst{*reg, kFullMask};
    if (dot == std::string_view::npos) return dst;
    const std::string mask = Lower(text.substr(dot + 1));
    dst.mask = 0;
    int previous = -1;
    for (const char c : mask) {
      const int index = ComponentIndex(c);
      // Demanding a strictly rising index covers both repeats and wrong order: .xz gives mask 0x5,
      // while .yx fails because 0 follows 1.
      if (index < 0 || index <= previous) {
        Fail("'" + std::string(text) + "': a write mask names components once each, in order "
             "x, y, z, w (or r, g, b, a)");
        return std::nullopt;
      }
      dst.mask |= 1u << index;
      previous = index;
    }
    // Reached when nothing follows the dot, as in "r0.".
    if (dst.mask == 0) {
      Fail("'" + std::string(text) + "': an empty write mask");
      return std::nullopt;
    }
    return dst;
  }

  std::optional<Source> ParseSource(std::string_view text) {
    Source src;
    std::string_view body = text;
    if (!body.empty() && body.front() == '-') {
      src.negate = true;
      // Space between the sign and the register is accepted, and a lone "-" fails in ParseRegister
      // as an empty name.
      body = Trim(body.substr(1));
    }
    const std::size_t dot = body.find('.');
    const std::optional<Register> reg = ParseRegister(body.substr(0, dot));
    if (!reg) return std::nullopt;
    src.reg = *reg;
    if (dot == std::string_view::npos) return src;
    const std::string letters = Lower(body.substr(dot + 1));
    if (letters.empty() || letters.size() > 4) {
      Fail("'" + std::string(text) + "': a swizzle has one to four components");
      return std::nullopt;
    }
    // A short swizzle repeats its last component: .xy is .xyyy.
    src.swizzle = 0;
    // Kept outside the loop so that the last letter carries on into the remaining places. So .y
    // packs to 0x55 and passes the table below, but .xy packs to 0x54 and is refused there.
    int index = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      if (i < letters.size()) index = ComponentIndex(letters[i]);
      if (index < 0) {
        Fail("'" + std::string(text) + "': a swizzle's components are x, y, z, w (or r, g, b, a)");
        return std::nullopt;
      }
      src.swizzle |= static_cast<std::uint32_t>(index) << (2 * i);
    }
    // Packed like kIdentitySwizzle: .yzxw is 1 + (2 << 2) + (0 << 4) + (3 << 6), which is 0xC9.
    static constexpr std::array<std::uint32_t, 8> kPs20Swizzles = {
        0xE4, 0xC9, 0xD2, 0x1B,   // .xyzw .yzxw .zxyw .wzyx
        0x00, 0x55, 0xAA, 0xFF};  // .x .y .z .w
    bool allowed = false;
    for (const std::uint32_t swizzle : kPs20Swizzles) allowed = allowed || swizzle == src.swizzle;
    if (!allowed) {
      Fail("'" + std::string(text) + "': ps_2_0 allows .xyzw, .yzxw, .zxyw, .wzyx and "
           "single-component swizzles only");
      return std::nullopt;
    }
    return src;
  }

  // The role finishes the sentence "'...' cannot be ...", so callers word it to fit.
  bool IsKind(const Register& reg, std::initializer_list<Kind> kinds, std::string_view text,
              const char* role) {
    for (const Kind kind : kinds) {
      if (reg.kind == kind) return true;
    }
    return Fail("'" + std::string(text) + "' cannot be " + role);
  }

  // t#, v# and s# are read only once declared; a temporary only where
  // written before.
  bool Readable(const Source& src, std::uint32_t components, std::string_view text) {
    // A c# passes both tests even without a def, since the application can set constants at run
    // time.
    if (src.reg.kind == Kind::kTexcoord || src.reg.kind == Kind::kColour ||
        src.reg.kind == Kind::kSampler) {
      if (declared_.count(src.reg) == 0) return Fail("'" + std::string(text) + "' is not declared");
    }
    if (src.reg.kind == Kind::kTemp) {
      const std::uint32_t written = written_[src.reg.number];
      for (int i = 0; i < 4; ++i) {
        // The test follows the swizzle. If only r0.xy is written (0x3), "mov r1.x, r0.z" selects
        // component 2 and is refused, while "mov r1.z, r0.wzyx" selects y and passes.
        if ((components & (1u << i)) != 0 && (written & (1u << src.Selects(i))) == 0) {
          return Fail("'" + std::string(text) + "' reads a component not written before");
        }
      }
    }
    return true;
  }

  // Must run after the sources were checked. Otherwise an instruction such as "add r0, r0, c0"
  // would count its own result as written before it reads r0. Masks add up over several partial
  // writes, whereas a second write to the same oC# is a fault.
  bool Written(const Destination& dst) {
    if (dst.reg.kind == Kind::kTemp) written_[dst.reg.number] |= dst.mask;
    if (dst.reg.kind == Kind::kColourOut && !colour_written_.insert(dst.reg.number).second) {
      return Fail("oC" + std::to_string(dst.reg.number) + " written twice");
    }
    return true;
  }

  bool Declare(const Register& reg, std::string_view text) {
    if (!declared_.insert(reg).second) return Fail("'" + std::string(text) + "' declared twice");
    return true;
  }

  bool Declaration(const std::vector<std::string_view>& operands) {
    if (!Count(operands.size(), 1, "dcl") || !BeforeInstructions("dcl")) return false;
    const std::optional<Destination> dst = ParseDestination(operands[0]);
    // The kind is checked before Declare, so a register of the wrong kind never gets into
    // declared_.
    if (!dst || !IsKind(dst->reg, {Kind::kTexcoord, Kind::kColour}, operands[0],
                        "declared by dcl (t# or v#)") ||
        !Declare(dst->reg, operands[0])) {
      return false;
    }
    EmitInstruction(kDcl, 2);
    Emit(kParameterBit);  // usage 0, index 0: ps_2_0 inputs carry none
    // The mask travels along: "dcl t0.xy" ends with 0xB0030000.
    Emit(Encode(*dst));
    return true;
  }

  bool SamplerDeclaration(const std::vector<std::string_view>& operands) {
    if (!Count(operands.size(), 1, "dcl_2d") || !BeforeInstructions("dcl_2d")) return false;
    const std::optional<Destination> dst = ParseDestination(operands[0]);
    if (!dst || !IsKind(dst->reg, {Kind::kSampler}, operands[0], "declared by dcl_2d (s#)")) {
      return false;
    }
    // Looks at the text because the parsed mask cannot tell "s0.xyzw" from "s0"; both come out as
    // the full mask.
    if (operands[0].find('.') != std::string_view::npos) {
      return Fail("'" + std::string(operands[0]) + "': a sampler takes no write mask");
    }
    if (!Declare(dst->reg, operands[0])) return false;
    EmitInstruction(kDcl, 2);
    Emit(kParameterBit | kSampler2d);
    Emit(Encode(*dst));
    return true;
  }

  bool Definition(const std::vector<std::string_view>& operands) {
    if (!Count(operands.size(), 5, "def") || !BeforeInstructions("def")) return false;
    // ParseRegister takes no suffix, so "c0.x" is refused here as not a register.
    const std::optional<Register> reg = ParseRegister(operands[0]);
    if (!reg || !IsKind(*reg, {Kind::kConst}, operands[0], "defined by def (c#)")) return false;
    if (!defined_.insert(reg->number).second) {
      return Fail("'" + std::string(operands[0]) + "' defined twice");
    }
    // Five parameters: the register and its four values.
    EmitInstruction(kDef, 5);
    Emit(Encode(Destination{*reg, kFullMask}));
    for (std::size_t i = 1; i < 5; ++i) {
      float value = 0.0f;
      const std::string_view number = operands[i];
      const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
      // The whole operand must be consumed, so "1.0f" is refused, and so is a value out of range
      // for a float. std::from_chars ignores the locale, so the decimal mark is a point on any
      // machine.
      if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) {
        return Fail("'" + std::string(number) + "' is not a number");
      }
      std::uint32_t bits = 0;
      static_assert(sizeof bits == sizeof value, "def values are 32-bit floats");
      // Copies the bit pattern rather than converting the number: 1.0 is emitted as 0x3F800000.
      std::memcpy(&bits, &value, sizeof bits);
      Emit(bits);
    }
    return true;
  }

  bool TextureLoad(const std::vector<std::string_view>& operands) {
    if (!Count(operands.size(), 3, "texld")) return false;
    const std::optional<Destination> dst = ParseDestination(operands[0]);
    if (!dst) return false;
    if (dst->reg.kind != Kind::kTemp || dst->mask != kFullMask) {
      return Fail("texld writes a whole temporary register, not '" + std::string(operands[0]) +
                  "'");
    }
    const std::optional<Source> coordinates = ParseSource(operands[1]);
    if (!coordinates ||
        !IsKind(coordinates->reg, {Kind::kTexcoord, Kind::kTemp}, operands[1],
                "texld's coordinates (t# or r#)")) {
      return false;
    }
    const std::optional<Source> sampler = ParseSource(operands[2]);
    if (!sampler || !IsKind(sampler->reg, {Kind::kSampler}, operands[2], "texld's sampler (s#)")) {
      return false;
    }
    if (!coordinates->plain() || !sampler->plain()) {
      return Fail("texld's sources take no swizzle or modifier in ps_2_0");
    }
    // Coordinates from a temporary need all four components written before, even though a 2D
    // lookup uses two. For the sampler this is the check that its dcl_2d was seen.
    if (!Readable(*coordinates, kFullMask, operands[1]) ||
        !Readable(*sampler, kFullMask, operands[2])) {
      return false;
    }
    // The count is raised before the comparison, so the 32nd texld passes and the 33rd fails.
    if (++texture_instructions_ > 32) return Fail("more than 32 texture instructions");
    ++instructions_;
    EmitInstruction(kTexld, 3);
    Emit(Encode(*dst));
    Emit(Encode(*coordinates));
    Emit(Encode(*sampler));
    return Written(*dst);
  }

  bool Arithmetic(const std::string& name, Opcode opcode, std::size_t sources,
                  const std::vector<std::string_view>& operands) {
    if (!Count(operands.size(), sources + 1, name.c_str())) return false;
    const std::optional<Destination> dst = ParseDestination(operands[0]);
    if (!dst || !IsKind(dst->reg, {Kind::kTemp, Kind::kColourOut}, operands[0],
                        "written by an arithmetic instruction")) {
      return false;
    }
    // A partial mov to oC# and any other opcode writing it are both refused here, before the
    // sources are parsed.
    if (dst->reg.kind == Kind::kColourOut && (opcode != kMov || dst->mask != kFullMask)) {
      return Fail("ps_2_0 writes oC# with a full mov only");
    }
    // dp3 reads x, y and z whatever it writes; the others read, for each
    // component written, that component's pick of the swizzle.
    const std::uint32_t reads = opcode == kDp3 ? 0x7 : dst->mask;
    // Sources are held back until all have passed, because the instruction and destination tokens
    // come first in the stream.
    std::vector<Source> parsed;
    for (std::size_t i = 1; i <= sources; ++i) {
      const std::optional<Source> src = ParseSource(operands[i]);
      if (!src || !IsKind(src->reg, {Kind::kTemp, Kind::kConst, Kind::kTexcoord, Kind::kColour},
                          operands[i], "read by an arithmetic instruction") ||
          !Readable(*src, reads, operands[i])) {
        return false;
      }
      parsed.push_back(*src);
    }
    if (++arithmetic_instructions_ > 64) return Fail("more than 64 arithmetic instructions");
    ++instructions_;
    EmitInstruction(opcode, sources + 1);
    Emit(Encode(*dst));
    for (const Source& src : parsed) Emit(Encode(src));
    // The last step for the reason given at Written. A false result here still drops the tokens
    // just emitted, as Finish is then skipped.
    return Written(*dst);
  }

  Assembly assembly_;
  // Scratch for the current line, filled by Emit and handed over by Finish.
  AssembledStatement statement_;
  std::string error_;
  // The line that Fail puts in its message; Run sets it before each statement and again for the
  // checks at the end.
  int line_ = 0;
  bool have_version_ = false;
  int instructions_ = 0;
  int texture_instructions_ = 0;
  int arithmetic_instructions_ = 0;
  // Holds t#, v# and s# together; the ordering of Register keeps the kinds apart.
  std::set<Register> declared_;
  std::set<int> defined_;
  std::set<int> colour_written_;
  // Starts at zero, so no temporary is readable at first. The size must follow the r row of
  // kKinds.
  std::array<std::uint32_t, 12> written_{};  // write masks seen, per temporary
};

}  // namespace

// A new Assembler for each call, so nothing carries over from one shader to the next.
Assembly AssemblePs20(std::string_view text) { return Assembler().Run(text); }

}  // namespace av
}  // namespace quillon
