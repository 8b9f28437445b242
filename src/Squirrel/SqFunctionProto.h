// Compiled function: bytecode, literals, nested functions and debug info.
#pragma once

#include "SqObject.h"

#include <string>

// Every instruction, in opcode order. R[n] is register n of the frame, K[n]
// literal n of the function.
//   LOAD R[a] = K[c]; LOADINT R[a] = c; LOADFLOAT R[a] = float bits c;
//   LOADNULLS R[a .. a+c) = null; LOADBOOL R[a] = c != 0;
//   MOVE R[a] = R[b] (c != 0: R[b] is a dead temporary and is moved out);
//   GETK R[a] = identifier K[c] looked up in this, then the root table (b:
//     the node of this's table where the name was last found + 1, a hint);
//   SETK identifier K[c] = R[a] (this if present there, else root);
//   GET R[a] = R[b][R[c]]; GETKS R[a] = R[b][K[c]];
//   SET R[a][R[b]] = R[c]; SETKS R[a][K[b]] = R[c]; NEWSLOT R[a][R[b]] <- R[c];
//   NEWMEMBER class R[a]: R[b] <- R[b+1], attributes R[c & 0xffff] (0xffff
//     none), static if c & 0x10000; DELETE R[a] = delete R[b][R[c]];
//   ADD .. MOD, BAND .. USHR: R[a] = R[b] op R[c]; ADDI R[a] = R[b] + c;
//   EQ .. GE: R[a] = R[b] cmp R[c]; JEQ .. JGE: if !(R[a] cmp R[b]) pc += c;
//   NEG NOT BNOT TYPEOF CLONE: R[a] = op R[b];
//   INSTANCEOF, IN: R[a] = R[b] op R[c];
//   JMP pc += c; JZ if !R[a] pc += c; JNZ if R[a] pc += c;
//   CALL R[c] = R[a](R[a+1] .. R[a+b]) (R[a+1] is this; c = -1 drops the
//     result; R[a] is cleared); TAILCALL return R[a](R[a+1] .. R[a+b]);
//   PREPCALL R[a] = R[b][R[c]], R[a+1] = R[b]; PREPCALLK the same with K[c];
//   RETURN return b ? R[a] : null;
//   NEWTABLE R[a] = {} (c size hint); NEWARRAY R[a] = [] (c size hint);
//   APPEND R[a].append(R[b]);
//   CLOSURE R[a] = closure of nested function c, free variables from R[b ..];
//   CLASS R[a] = class extends R[b] (0xffff none), attributes R[c] (0xffff none);
//   DELEGATE R[a] = delegate R[b] : R[c]; GETPARENT R[a] = R[b].parent;
//   FOREACH R[b] container (a local's own register, or its copy in R[a]),
//     R[a+1] state, R[a+2] key, R[a+3] value, pc += c when done;
//   YIELD yield b ? R[a] : null, the resume value goes to R[a];
//   RESUME R[a] = resume R[b];
//   PUSHTRAP try: on error store the error in R[a] and pc += c;
//   POPTRAP drop c try blocks; THROW throw R[a];
//   VARGC R[a] = vargc; VARGV R[a] = vargv[R[b]];
//   INC R[a] = R[b] + c (numbers only, c = +1/-1, for ++/--);
//   LOADROOT R[a] = root table;
//   ADDK .. USHRK: R[a] = R[b] op K[c] (numeric literal operand);
//   JEQK .. JGEK: if !(R[a] cmp K[b]) pc += c;
//   LINE a new source line c starts (only with debug info; calls the debug hook);
//   THISCALL R[c] = R[b >> 8](R[a+1] .. R[a+(b & 0xff)]) with R[a+1] = R[0]
//     (the caller's this) written by the call itself; R[a] is cleared.
#define SQ_OPCODES(X)                                                                                   \
    X(OP_LOAD) X(OP_LOADINT) X(OP_LOADFLOAT) X(OP_LOADNULLS) X(OP_LOADBOOL) X(OP_MOVE) X(OP_GETK)      \
    X(OP_SETK) X(OP_GET) X(OP_GETKS) X(OP_SET) X(OP_SETKS) X(OP_NEWSLOT) X(OP_NEWMEMBER) X(OP_DELETE) \
    X(OP_ADD) X(OP_SUB) X(OP_MUL) X(OP_DIV) X(OP_MOD) X(OP_ADDI)                                       \
    X(OP_BAND) X(OP_BOR) X(OP_BXOR) X(OP_SHL) X(OP_SHR) X(OP_USHR)                                     \
    X(OP_EQ) X(OP_NE) X(OP_LT) X(OP_LE) X(OP_GT) X(OP_GE)                                              \
    X(OP_JEQ) X(OP_JNE) X(OP_JLT) X(OP_JLE) X(OP_JGT) X(OP_JGE)                                        \
    X(OP_NEG) X(OP_NOT) X(OP_BNOT) X(OP_TYPEOF) X(OP_CLONE) X(OP_INSTANCEOF) X(OP_IN)                 \
    X(OP_JMP) X(OP_JZ) X(OP_JNZ) X(OP_CALL) X(OP_TAILCALL) X(OP_PREPCALL) X(OP_PREPCALLK) X(OP_RETURN) \
    X(OP_NEWTABLE) X(OP_NEWARRAY) X(OP_APPEND) X(OP_CLOSURE) X(OP_CLASS) X(OP_DELEGATE) X(OP_GETPARENT) \
    X(OP_FOREACH) X(OP_YIELD) X(OP_RESUME) X(OP_PUSHTRAP) X(OP_POPTRAP) X(OP_THROW) \
    X(OP_VARGC) X(OP_VARGV) X(OP_INC) X(OP_LOADROOT)                                                   \
    X(OP_ADDK) X(OP_SUBK) X(OP_MULK) X(OP_DIVK) X(OP_MODK)                                             \
    X(OP_BANDK) X(OP_BORK) X(OP_BXORK) X(OP_SHLK) X(OP_SHRK) X(OP_USHRK)                               \
    X(OP_JEQK) X(OP_JNEK) X(OP_JLTK) X(OP_JLEK) X(OP_JGTK) X(OP_JGEK) X(OP_LINE) X(OP_THISCALL)

enum SQOpcode : uint8_t {
#define SQ_OPCODE_ENUM(name) name,
    SQ_OPCODES(SQ_OPCODE_ENUM)
#undef SQ_OPCODE_ENUM
    OP_COUNT
};

struct SQInstruction {
    uint8_t op;
    uint8_t a;
    uint16_t b;
    int32_t c;
};

struct SQLocalVarInfo {
    std::string name;
    uint32_t startPc;
    uint32_t endPc;
    uint32_t reg;
};

struct SQFunctionProto : public SQRefCounted {
    std::vector<SQInstruction> code;
    std::vector<SQObjectPtr> literals;
    std::vector<SQObjectPtr> functions; // nested SQFunctionProto values
    std::vector<int32_t> lines;         // source line of each instruction
    std::vector<SQLocalVarInfo> locals;
    std::vector<std::string> outerNames;  // free variables, in order
    std::vector<std::string> paramNames;  // 'this' first
    SQObjectPtr name;
    SQObjectPtr sourceName;
    uint32_t nParams = 0; // including 'this'
    uint32_t nDefaults = 0; // the last parameters' default values, which each closure holds
    uint32_t stackSize = 0;
    bool varParams = false;
    bool isGenerator = false;

    int32_t lineOf(size_t pc) const { return pc < lines.size() ? lines[pc] : (lines.empty() ? 0 : lines.back()); }
};
