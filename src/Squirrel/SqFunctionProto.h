// Compiled function: bytecode, literals, nested functions and debug info.
#pragma once

#include "SqObject.h"

#include <string>

enum SQOpcode : uint8_t {
    OP_LOAD,       // R[a] = K[c]
    OP_LOADINT,    // R[a] = c
    OP_LOADFLOAT,  // R[a] = float bits c
    OP_LOADNULLS,  // R[a .. a+c) = null
    OP_LOADBOOL,   // R[a] = c != 0
    OP_MOVE,       // R[a] = R[b]; c != 0 clears R[b]
    OP_GETK,       // R[a] = lookup identifier K[c] in this, then root
    OP_SETK,       // identifier K[c] = R[a] (this if present there, else root)
    OP_GET,        // R[a] = R[b][R[c]]
    OP_GETKS,      // R[a] = R[b][K[c]]
    OP_SET,        // R[a][R[b]] = R[c]; R[a] <- R[c] result not stored
    OP_SETKS,      // R[a][K[b]] = R[c]
    OP_NEWSLOT,    // R[a][R[b]] <- R[c]
    OP_NEWMEMBER,  // class R[a]: R[b] <- R[b+1], attributes R[c & 0xffff] (0xffff none), static if c & 0x10000
    OP_DELETE,     // R[a] = delete R[b][R[c]]
    OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,   // R[a] = R[b] op R[c]
    OP_ADDI,       // R[a] = R[b] + c (c small integer)
    OP_BAND, OP_BOR, OP_BXOR, OP_SHL, OP_SHR, OP_USHR,
    OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE, // R[a] = R[b] cmp R[c]
    OP_JEQ, OP_JNE, OP_JLT, OP_JLE, OP_JGT, OP_JGE, // if !(R[a] cmp R[b]) pc += c
    OP_NEG, OP_NOT, OP_BNOT, OP_TYPEOF, OP_CLONE, // R[a] = op R[b]
    OP_INSTANCEOF, OP_IN, // R[a] = R[b] op R[c]
    OP_JMP,        // pc += c
    OP_JZ,         // if !R[a] pc += c
    OP_JNZ,        // if R[a] pc += c
    OP_CALL,       // R[a] = R[a](R[a+1] .. R[a+b])   (R[a+1] is this); c != 0 drops the result
    OP_TAILCALL,   // return R[a](R[a+1] .. R[a+b])
    OP_PREPCALL,   // R[a] = R[b][R[c]]; R[a+1] = R[b]
    OP_PREPCALLK,  // R[a] = R[b][K[c]]; R[a+1] = R[b]
    OP_RETURN,     // return b ? R[a] : null
    OP_NEWTABLE,   // R[a] = {} (c size hint)
    OP_NEWARRAY,   // R[a] = [] (c size hint)
    OP_APPEND,     // R[a].append(R[b])
    OP_CLOSURE,    // R[a] = closure of nested function b, free variables from R[c ..]
    OP_CLASS,      // R[a] = class extends R[b] (0xffff none), attributes R[c] (0xffff none)
    OP_DELEGATE,   // R[a] = delegate R[b] : R[c]
    OP_GETPARENT,  // R[a] = R[b].parent
    OP_FOREACH_PREP, // R[a] container; R[a+1] iterator state set up, pc += c if nothing to do
    OP_FOREACH,    // R[a] container, R[a+1] state, R[a+2] key, R[a+3] value; pc += c when done
    OP_YIELD,      // yield b ? R[a] : null; resume value into R[a]
    OP_RESUME,     // R[a] = resume R[b]
    OP_PUSHTRAP,   // try: on error store error in R[a] and pc += c
    OP_POPTRAP,
    OP_THROW,      // throw R[a]
    OP_VARGC,      // R[a] = vargc
    OP_VARGV,      // R[a] = vargv[R[b]]
    OP_INC,        // R[a] = R[b] + c (numeric only, c = +1/-1), used by ++/--
    OP_LOADROOT,   // R[a] = root table
    // Arithmetic with a numeric literal as right operand: R[a] = R[b] op K[c].
    OP_ADDK, OP_SUBK, OP_MULK, OP_DIVK, OP_MODK,
    OP_BANDK, OP_BORK, OP_BXORK, OP_SHLK, OP_SHRK, OP_USHRK,
    // Compare with a numeric literal and jump: if !(R[a] cmp K[b]) pc += c.
    OP_JEQK, OP_JNEK, OP_JLTK, OP_JLEK, OP_JGTK, OP_JGEK,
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
    std::vector<int32_t> defaultParamRegs; // registers (in the creating function) of default values
    SQObjectPtr name;
    SQObjectPtr sourceName;
    uint32_t nParams = 0; // including 'this'
    uint32_t nDefaults = 0;
    uint32_t stackSize = 0;
    bool varParams = false;
    bool isGenerator = false;

    int32_t lineOf(size_t pc) const { return pc < lines.size() ? lines[pc] : (lines.empty() ? 0 : lines.back()); }
};
