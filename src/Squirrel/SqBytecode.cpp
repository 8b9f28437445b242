/*
 * Converts a script closure to a little-endian byte stream through a caller-supplied write
 * callback, and rebuilds one from a read callback. Writer emits a header (magic, format version,
 * value sizes), then the prototype tree depth-first, then the closure's default parameter values;
 * Reader consumes the same fields in the same order. Each prototype read is checked for layout,
 * then each instruction is checked against a per-opcode operand table so the machine only receives
 * code in the form the code generator produces. Any fault at any depth throws StreamError, which
 * the two public entry points turn into an error string and a false return.
 */
#include "SqBytecode.h"

#include "SqClosure.h"
#include "SqFunctionProto.h"
#include "SqSharedState.h"
#include "SqString.h"

#include <cstring>

namespace {

// Compared byte for byte on read; it is written as exactly four bytes with no terminator.
constexpr char kMagic[4] = {'S', 'Q', 'V', 'M'};
// Raise when the instruction set or the layout below changes.
constexpr uint32_t kFormatVersion = 4;
// Upper bound for a prototype's stackSize, enforced in checkLayout.
constexpr uint32_t kMaxRegisters = 250;
// Enforced by Reader::count for every list length, so a corrupt length cannot ask for millions of
// entries; 5,000,000 is refused, 4,194,304 is accepted.
constexpr uint32_t kMaxCount = 1u << 22;        // entries of any one list
constexpr uint32_t kMaxStringBytes = 1u << 24;  // bytes of any one string
constexpr int kMaxNesting = 200;                // nested function depth
constexpr int32_t kMaxSizeHint = 1 << 16;       // NEWTABLE / NEWARRAY hints

// Written as one byte before each literal's payload; the numeric values are part of the stream
// format.
enum LiteralTag : uint8_t { kNull, kInteger, kFloat, kBool, kString };

// The types Writer::object can encode; sqWriteClosure checks default values against this before
// writing anything.
bool isLiteralType(SQObjectType t)
{
    return t == OT_NULL || t == OT_INTEGER || t == OT_FLOAT || t == OT_BOOL || t == OT_STRING;
}

// Thrown from any depth of Writer or Reader and caught only in sqWriteClosure and sqReadClosure.
struct StreamError {
    std::string message;
};

class Writer {
public:
    Writer(SQWRITEFUNC write, SQUserPointer up) : write_(write), up_(up) {}

    // A callback that reports fewer or more bytes than requested counts as a failure; empty writes
    // never reach the callback.
    void bytes(const void* data, size_t size)
    {
        if (size == 0) return;
        SQInteger n = write_(up_, const_cast<void*>(data), static_cast<SQInteger>(size));
        if (n != static_cast<SQInteger>(size)) throw StreamError{"io error, cannot write the closure"};
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    // Byte order is fixed regardless of host: 0x01020304 is written as 04 03 02 01.
    void u32(uint32_t v)
    {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
    // Stored as two's complement bits, so -1 becomes ff ff ff ff.
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // A 32-bit length prefix followed by the raw bytes, with no terminator.
    void text(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
    // A tag byte followed by the payload: four bytes for integers and floats, one byte (0 or 1)
    // for booleans, a text for strings.
    void object(const SQObject& o)
    {
        switch (o._type) {
        case OT_NULL: u8(kNull); break;
        case OT_INTEGER: u8(kInteger); i32(o._unVal.nInteger); break;
        case OT_FLOAT: {
            uint32_t bits;
            std::memcpy(&bits, &o._unVal.fFloat, 4);
            u8(kFloat);
            u32(bits);
            break;
        }
        case OT_BOOL: u8(kBool); u8(o._unVal.nInteger ? 1 : 0); break;
        case OT_STRING:
            u8(kString);
            text(std::string(o._unVal.pString->chars(), static_cast<size_t>(o._unVal.pString->len)));
            break;
        default: throw StreamError{std::string("cannot serialize a literal of type ") + sqTypeName(o._type)};
        }
    }
    // Field order must match Reader::proto exactly; nested prototypes are written recursively
    // after all of the parent's own fields.
    void proto(const SQFunctionProto& p)
    {
        object(p.name);
        object(p.sourceName);
        u32(p.nParams);
        u32(p.nDefaults);
        u32(p.stackSize);
        u8(p.varParams ? 1 : 0);
        u8(p.isGenerator ? 1 : 0);
        u32(static_cast<uint32_t>(p.paramNames.size()));
        for (const std::string& s : p.paramNames) text(s);
        u32(static_cast<uint32_t>(p.outerNames.size()));
        for (const std::string& s : p.outerNames) text(s);
        u32(static_cast<uint32_t>(p.literals.size()));
        for (const SQObjectPtr& o : p.literals) object(o);
        u32(static_cast<uint32_t>(p.code.size()));
        for (const SQInstruction& i : p.code) {
            u8(i.op);
            u8(i.a);
            // A name lookup's b is where running the code last found the
            // name: the stream holds the code as compiled.
            u32(i.op == OP_GETK ? 0 : i.b);
            i32(i.c);
        }
        u32(static_cast<uint32_t>(p.lines.size()));
        for (int32_t l : p.lines) i32(l);
        u32(static_cast<uint32_t>(p.locals.size()));
        for (const SQLocalVarInfo& l : p.locals) {
            text(l.name);
            u32(l.startPc);
            u32(l.endPc);
            u32(l.reg);
        }
        u32(static_cast<uint32_t>(p.functions.size()));
        for (const SQObjectPtr& f : p.functions) proto(*f._unVal.pFunctionProto);
    }

private:
    SQWRITEFUNC write_;
    SQUserPointer up_;
};

class Reader {
public:
    // ss_ is used only to intern strings read from the stream.
    Reader(SQSharedState* ss, SQREADFUNC read, SQUserPointer up) : ss_(ss), read_(read), up_(up) {}

    // A short read throws, so a truncated stream fails at the first missing field.
    void bytes(void* data, size_t size)
    {
        if (size == 0) return;
        SQInteger n = read_(up_, data, static_cast<SQInteger>(size));
        if (n != static_cast<SQInteger>(size)) throw StreamError{"io error, the closure stream ends too early"};
    }
    uint8_t u8()
    {
        uint8_t v;
        bytes(&v, 1);
        return v;
    }
    uint32_t u32()
    {
        uint8_t b[4];
        bytes(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint32_t count()
    {
        uint32_t n = u32();
        if (n > kMaxCount) throw StreamError{"invalid closure stream: list too long"};
        return n;
    }
    // A length of 10000 is read as chunks of 4096, 4096 and 1808 bytes.
    std::string text()
    {
        uint32_t n = u32();
        if (n > kMaxStringBytes) throw StreamError{"invalid closure stream: string too long"};
        std::string s;
        // Grow with the data actually read, so a lying length costs nothing.
        char buf[4096];
        while (n > 0) {
            uint32_t chunk = n < sizeof buf ? n : static_cast<uint32_t>(sizeof buf);
            bytes(buf, chunk);
            s.append(buf, chunk);
            n -= chunk;
        }
        return s;
    }
    // Any nonzero boolean byte reads as true; strings are interned through the shared state rather
    // than kept as plain text.
    SQObjectPtr object()
    {
        switch (u8()) {
        case kNull: return SQObjectPtr();
        case kInteger: return SQObjectPtr(static_cast<SQInteger>(i32()));
        case kFloat: {
            uint32_t bits = u32();
            SQFloat f;
            std::memcpy(&f, &bits, 4);
            return SQObjectPtr(f);
        }
        case kBool: return SQObjectPtr::fromBool(u8() != 0);
        case kString: {
            std::string s = text();
            return ss_->strObj(s.data(), static_cast<SQInteger>(s.size()));
        }
        default: throw StreamError{"invalid closure stream: unknown literal"};
        }
    }
    // Returns a prototype with one reference owned by the caller.
    SQObjectPtr proto(int depth)
    {
        // The top-level call passes depth 0, so at most 201 levels of nesting are accepted and
        // recursion stays bounded.
        if (depth > kMaxNesting) throw StreamError{"invalid closure stream: functions nested too deeply"};
        SQFunctionProto* p = new SQFunctionProto();
        // holder takes the new prototype at once, so an exception thrown while reading later
        // fields leaves it owned by holder rather than by a bare pointer.
        SQObjectPtr holder(OT_FUNCPROTO, p);
        p->name = nameOrNull(object());
        p->sourceName = nameOrNull(object());
        p->nParams = u32();
        p->nDefaults = u32();
        p->stackSize = u32();
        p->varParams = u8() != 0;
        p->isGenerator = u8() != 0;
        // The lists below follow the order Writer::proto writes them; each length goes through
        // count().
        for (uint32_t n = count(); n > 0; --n) p->paramNames.push_back(text());
        for (uint32_t n = count(); n > 0; --n) p->outerNames.push_back(text());
        for (uint32_t n = count(); n > 0; --n) p->literals.push_back(object());
        for (uint32_t n = count(); n > 0; --n) {
            SQInstruction i;
            i.op = u8();
            i.a = u8();
            uint32_t b = u32();
            // Instructions hold b in 16 bits; a larger value is refused rather than truncated.
            if (b > 0xffff) throw StreamError{"invalid closure stream: bad instruction"};
            i.b = static_cast<uint16_t>(b);
            i.c = i32();
            p->code.push_back(i);
        }
        for (uint32_t n = count(); n > 0; --n) p->lines.push_back(i32());
        for (uint32_t n = count(); n > 0; --n) {
            SQLocalVarInfo l;
            l.name = text();
            l.startPc = u32();
            l.endPc = u32();
            l.reg = u32();
            p->locals.push_back(std::move(l));
        }
        // Nested prototypes are read and validated before their parent, so the parent's OP_CLOSURE
        // checks can rely on each child's outerNames and nDefaults.
        for (uint32_t n = count(); n > 0; --n) p->functions.push_back(proto(depth + 1));
        // Layout is checked first because the instruction checks depend on stackSize and the list
        // sizes.
        checkLayout(*p);
        std::string why;
        if (!sqValidateCode(*p, why)) throw StreamError{"invalid closure stream: " + why};
        return holder;
    }

private:
    // Names may only be a string or null; any other literal tag is refused.
    static SQObjectPtr nameOrNull(const SQObjectPtr& o)
    {
        if (o._type != OT_STRING && o._type != OT_NULL) throw StreamError{"invalid closure stream: bad name"};
        return o;
    }
    // Example: nParams 3 with 2 outer names needs stackSize between 5 and 250, exactly 3 parameter
    // names, and nDefaults at most 2.
    static void checkLayout(const SQFunctionProto& p)
    {
        uint64_t fixed = uint64_t(p.nParams) + p.outerNames.size();
        if (p.nParams < 1 || p.paramNames.size() != p.nParams || p.nDefaults >= p.nParams ||
            p.stackSize > kMaxRegisters || fixed > p.stackSize)
            throw StreamError{"invalid closure stream: bad function layout"};
        // One source line for each instruction.
        if (p.lines.size() != p.code.size()) throw StreamError{"invalid closure stream: bad line table"};
        for (const SQLocalVarInfo& l : p.locals) {
            // endPc may equal code.size(), one past the last instruction, but a range may not run
            // backwards.
            if (l.reg >= p.stackSize || l.startPc > l.endPc || l.endPc > p.code.size())
                throw StreamError{"invalid closure stream: bad local variable"};
        }
    }

    SQSharedState* ss_;
    SQREADFUNC read_;
    SQUserPointer up_;
};

// What an instruction field holds: each opcode's fields are checked against
// the form the code generator gives them, so that the machine, which trusts
// its code, never meets an operand it does not expect.
enum Operand : uint8_t {
    kZero,     // unused: 0
    kNumber,   // a plain number, any value
    kFlag,     // 0 or 1
    kCount,    // a count, 0 or more (its range is checked with the opcode)
    kReg,      // a register
    kRegOrNo,  // a register or 0xffff
    kLit,      // a literal index
    kStrLit,   // a literal index naming a string
    kNumLit,   // a literal index naming a number
    kJump,     // a relative jump to an instruction of the function
    kFunc,     // a nested function index
    kResult,   // a register or -1
    kSpecial,  // checked by specialOk
};

// The expected kind of each of an instruction's three fields a, b and c.
struct Shape {
    Operand a, b, c;
};

// Opcodes not listed get kSpecial for every field, which operandOk accepts; opcodes at or above
// OP_COUNT never get here because instructionFault refuses them first.
Shape shapeOf(uint8_t op)
{
    switch (op) {
    case OP_LOAD: return {kReg, kZero, kLit};
    case OP_LOADINT: case OP_LOADFLOAT: return {kReg, kZero, kNumber};
    case OP_LOADNULLS: return {kReg, kZero, kCount};
    case OP_LOADBOOL: return {kReg, kZero, kFlag};
    case OP_MOVE: return {kReg, kReg, kFlag};
    case OP_GETK: case OP_SETK: return {kReg, kZero, kStrLit};
    case OP_GETKS: case OP_PREPCALLK: return {kReg, kReg, kLit};
    case OP_SETKS: return {kReg, kLit, kReg};
    case OP_GET: case OP_SET: case OP_NEWSLOT: case OP_DELETE: case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV:
    case OP_MOD: case OP_BAND: case OP_BOR: case OP_BXOR: case OP_SHL: case OP_SHR: case OP_USHR: case OP_EQ:
    case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_INSTANCEOF: case OP_IN: case OP_DELEGATE:
    case OP_PREPCALL:
        return {kReg, kReg, kReg};
    case OP_NEWMEMBER: return {kReg, kReg, kSpecial};
    case OP_ADDI: return {kReg, kReg, kNumber};
    case OP_JEQ: case OP_JNE: case OP_JLT: case OP_JLE: case OP_JGT: case OP_JGE: return {kReg, kReg, kJump};
    case OP_NEG: case OP_NOT: case OP_BNOT: case OP_TYPEOF: case OP_CLONE: case OP_APPEND: case OP_GETPARENT:
    case OP_RESUME: case OP_VARGV:
        return {kReg, kReg, kZero};
    case OP_JMP: return {kZero, kZero, kJump};
    case OP_JZ: case OP_JNZ: case OP_PUSHTRAP: return {kReg, kZero, kJump};
    case OP_CALL: case OP_TAILCALL: return {kReg, kCount, kResult};
    case OP_THISCALL: return {kReg, kSpecial, kResult};
    case OP_RETURN: case OP_YIELD: return {kReg, kFlag, kZero};
    case OP_NEWTABLE: case OP_NEWARRAY: return {kReg, kZero, kCount};
    case OP_CLOSURE: return {kReg, kNumber, kFunc};
    case OP_CLASS: return {kReg, kRegOrNo, kRegOrNo};
    case OP_FOREACH: return {kReg, kReg, kJump};
    case OP_POPTRAP: return {kZero, kZero, kCount};
    case OP_THROW: case OP_VARGC: case OP_LOADROOT: return {kReg, kZero, kZero};
    case OP_INC: return {kReg, kReg, kSpecial};
    case OP_ADDK: case OP_SUBK: case OP_MULK: case OP_DIVK: case OP_MODK: case OP_BANDK: case OP_BORK:
    case OP_BXORK: case OP_SHLK: case OP_SHRK: case OP_USHRK:
        return {kReg, kReg, kNumLit};
    case OP_JEQK: case OP_JNEK: case OP_JLTK: case OP_JLEK: case OP_JGTK: case OP_JGEK: return {kReg, kNumLit, kJump};
    case OP_LINE: return {kZero, kZero, kNumber};
    default: return {kSpecial, kSpecial, kSpecial};
    }
}

// The index must be inside the literal list and the literal's type must satisfy wanted; the
// captureless lambdas in operandOk convert to this function pointer.
bool literalOk(const SQFunctionProto& p, int64_t v, bool (*wanted)(SQObjectType))
{
    return v >= 0 && v < static_cast<int64_t>(p.literals.size()) && wanted(p.literals[size_t(v)]._type);
}

// v is widened to 64 bits so that the 16-bit b and 32-bit c fields compare against counts without
// overflow.
bool operandOk(const SQFunctionProto& p, size_t pc, Operand kind, int64_t v)
{
    const int64_t regs = p.stackSize;
    switch (kind) {
    case kZero: return v == 0;
    case kNumber: return true;
    case kFlag: return v == 0 || v == 1;
    case kCount: return v >= 0;
    case kReg: return v >= 0 && v < regs;
    // 0xffff stands for no register.
    case kRegOrNo: return v == 0xffff || (v >= 0 && v < regs);
    case kLit: return literalOk(p, v, [](SQObjectType) { return true; });
    case kStrLit: return literalOk(p, v, [](SQObjectType t) { return t == OT_STRING; });
    case kNumLit: return literalOk(p, v, [](SQObjectType t) { return t == OT_INTEGER || t == OT_FLOAT; });
    case kJump: {
        // Jumps count from the next instruction: at pc 5, v of -3 targets 3 and v of -7 targets
        // -1, which is refused; a target may not be one past the end.
        int64_t target = static_cast<int64_t>(pc) + 1 + v;
        return target >= 0 && target < static_cast<int64_t>(p.code.size());
    }
    case kFunc: return v >= 0 && v < static_cast<int64_t>(p.functions.size());
    case kResult: return v == -1 || (v >= 0 && v < regs);
    case kSpecial: return true;
    }
    return false;
}

// Register ranges, and the registers that must lie apart because the machine
// reads one of them after writing another.
bool rangesOk(const SQFunctionProto& p, const SQInstruction& i)
{
    const int64_t regs = p.stackSize;
    switch (i.op) {
    // a 10 and c 5 fill registers 10 to 14, so stackSize must be at least 15.
    case OP_LOADNULLS: return int64_t(i.a) + i.c <= regs;
    case OP_NEWTABLE: case OP_NEWARRAY: return i.c <= kMaxSizeHint;
    case OP_NEWMEMBER: {
        // c carries an attribute register (0xffff for none) in its low 16 bits plus bit 16; any
        // higher bit is refused. b and b+1 must both be registers.
        int64_t attr = i.c & 0xffff;
        return (i.c & ~0x1ffff) == 0 && int64_t(i.b) + 1 < regs && (attr == 0xffff || attr < regs);
    }
    // The callee's frame starts after the function's register.
    case OP_CALL: case OP_TAILCALL: return i.b >= 1 && int64_t(i.a) + i.b < regs;
    case OP_THISCALL: {
        // The called frame borrows the closure from its register, which
        // must therefore lie below the frame (at a or under it).
        const int64_t nargs = i.b & 0xff, callee = i.b >> 8;
        return nargs >= 1 && int64_t(i.a) + nargs < regs && callee <= i.a;
    }
    // Both a and a+1 must be registers.
    case OP_PREPCALL: case OP_PREPCALLK: return int64_t(i.a) + 1 < regs;
    // The container is a local below the loop's registers or the loop's own
    // copy in a: the loop writes a+1 .. a+3 while it still reads it (and a
    // generator stepped by it lives only in that register).
    case OP_FOREACH: return int64_t(i.a) + 3 < regs && i.b <= i.a;
    // Only a step of one up or down is accepted.
    case OP_INC: return i.c == 1 || i.c == -1;
    case OP_CLOSURE: {
        // i.c was already checked as a valid nested function index by operandOk, because
        // instructionFault calls this only after all three fields pass.
        const SQFunctionProto& f = *p.functions[size_t(i.c)]._unVal.pFunctionProto;
        // Example: b 4 with 2 outer names and 1 default gives last 7, which needs stackSize of at
        // least 7.
        int64_t last = int64_t(i.b) + int64_t(f.outerNames.size()) + f.nDefaults;
        return i.b <= regs && last <= regs;
    }
    default: return true;
    }
}

// Built from the same opcode list as the enum, so index i names opcode i.
const char* const kOpcodeNames[] = {
#define SQ_OPCODE_NAME(name) #name,
    SQ_OPCODES(SQ_OPCODE_NAME)
#undef SQ_OPCODE_NAME
};

// Why instruction pc of p is refused, or an empty string. The text is made
// only for a refused instruction: a valid stream is read without it.
std::string instructionFault(const SQFunctionProto& p, size_t pc)
{
    const SQInstruction& i = p.code[pc];
    const auto where = [pc] { return "instruction " + std::to_string(pc); };
    // The opcode is checked first because both kOpcodeNames and shapeOf are indexed by it.
    if (i.op >= OP_COUNT) return where() + ": unknown opcode " + std::to_string(i.op);
    const auto fault = [&](const std::string& why) {
        // The +3 skips the first three characters of each stringized opcode name in the message.
        return where() + " (" + (kOpcodeNames[i.op] + 3) + "): " + why;
    };
    const Shape s = shapeOf(i.op);
    // Fields are checked a, b, c in order and the first failure is reported.
    if (!operandOk(p, pc, s.a, i.a)) return fault("bad operand a " + std::to_string(i.a));
    if (!operandOk(p, pc, s.b, i.b)) return fault("bad operand b " + std::to_string(i.b));
    if (!operandOk(p, pc, s.c, i.c)) return fault("bad operand c " + std::to_string(i.c));
    if (!rangesOk(p, i)) return fault("operands out of range");
    return {};
}

} // namespace

// Confirms that every nested entry is a prototype, that the code ends with OP_RETURN, and that
// each instruction passes instructionFault; it stops at the first fault. Nested prototypes are not
// descended into here, since Reader::proto validates each one as it is read. On success error is
// left empty.
bool sqValidateCode(const SQFunctionProto& p, std::string& error)
{
    for (const SQObjectPtr& f : p.functions) {
        if (f._type != OT_FUNCPROTO) {
            error = "nested function expected";
            return false;
        }
    }
    // With every jump target inside the code, a final return means straight-line execution cannot
    // run past the last instruction.
    if (p.code.empty() || p.code.back().op != OP_RETURN) {
        error = "the code must end with a return";
        return false;
    }
    for (size_t pc = 0; pc < p.code.size(); ++pc) {
        error = instructionFault(p, pc);
        if (!error.empty()) return false;
    }
    return true;
}

// Closures with free variables or non-literal defaults are refused before any byte is written; a
// write failure later can leave a partial stream behind.
bool sqWriteClosure(SQSharedState*, const SQObjectPtr& closure, SQWRITEFUNC write, SQUserPointer up,
                    std::string& error)
{
    if (closure._type != OT_CLOSURE) {
        error = "the value to serialize must be a script closure";
        return false;
    }
    const SQClosure* c = closure._unVal.pClosure;
    if (!c->outers.empty()) {
        error = "cannot serialize a closure with free variables";
        return false;
    }
    for (const SQObjectPtr& d : c->defaults) {
        if (!isLiteralType(d._type)) {
            error = std::string("cannot serialize a default parameter value of type ") + sqTypeName(d._type);
            return false;
        }
    }
    try {
        Writer w(write, up);
        w.bytes(kMagic, sizeof kMagic);
        w.u32(kFormatVersion);
        // The reader refuses a stream whose recorded sizes differ from its own.
        w.u8(sizeof(SQInteger));
        w.u8(sizeof(SQFloat));
        w.u8(sizeof(SQChar));
        w.proto(*c->proto);
        // The closure's own default parameter values, made when it was.
        w.u32(static_cast<uint32_t>(c->defaults.size()));
        for (const SQObjectPtr& d : c->defaults) w.object(d);
        return true;
    } catch (StreamError& e) {
        error = e.message;
        return false;
    }
}

// Reads the header, the prototype tree, then exactly nDefaults default values. The closure
// argument is assigned only on success; allocation failure is reported as an error as well.
bool sqReadClosure(SQSharedState* ss, SQREADFUNC read, SQUserPointer up, SQObjectPtr& closure, std::string& error)
{
    try {
        Reader r(ss, read, up);
        char magic[sizeof kMagic];
        r.bytes(magic, sizeof magic);
        if (std::memcmp(magic, kMagic, sizeof magic) != 0) throw StreamError{"not a closure stream"};
        if (r.u32() != kFormatVersion) throw StreamError{"unsupported closure stream version"};
        if (r.u8() != sizeof(SQInteger) || r.u8() != sizeof(SQFloat) || r.u8() != sizeof(SQChar))
            throw StreamError{"closure stream written for other value sizes"};
        SQObjectPtr proto = r.proto(0);
        SQFunctionProto* p = proto._unVal.pFunctionProto;
        // Only the top-level function must have no free variables, since there is nothing to bind
        // them to.
        if (!p->outerNames.empty()) throw StreamError{"invalid closure stream: the main function has free variables"};
        SQClosure* c = new SQClosure(ss, p);
        SQObjectPtr made(OT_CLOSURE, c);
        // The stored count must match the prototype's nDefaults exactly, so each default parameter
        // gets exactly one value.
        if (r.count() != p->nDefaults) throw StreamError{"invalid closure stream: bad default parameter values"};
        for (uint32_t n = 0; n < p->nDefaults; ++n) c->defaults.push_back(r.object());
        // Assigned last, so on any failure the caller's value is left unchanged.
        closure = std::move(made);
        return true;
    } catch (StreamError& e) {
        error = e.message;
        return false;
    } catch (std::bad_alloc&) {
        error = "out of memory";
        return false;
    }
}
