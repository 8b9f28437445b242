// Register bytecode generation from the syntax tree.
#pragma once

#include "SqAst.h"
#include "SqFunctionProto.h"
#include "SqParser.h"

#include <unordered_map>

struct SQSharedState;

class SqCodeGen {
public:
    SqCodeGen(SQSharedState* ss, const std::string& sourceName, bool lineInfo);
    // Compiles the program; throws SqCompileError.
    SQFunctionProto* compile(const SqFunctionDef& main);

private:
    struct Local {
        std::string name;
        int reg;
        uint32_t startPc;
        bool freeVariable = false; // a read-only copy of a captured value
        bool hiddenByParameter = false; // a captured value named like a parameter
    };
    struct Loop {
        std::vector<size_t> breaks;
        std::vector<size_t> continues;
        int trapDepth;
        bool isSwitch;
    };
    struct FuncState {
        SQFunctionProto* proto;
        std::vector<Local> locals;
        int freeReg = 0;
        int maxReg = 0;
        int statementHigh = 0; // highest register the current statement used
        std::vector<Loop> loops;
        int trapDepth = 0;
        // A script's top-level function, whose `return f()` is a plain call
        // and a return, so that f sees it among its callers.
        bool scriptMain = false;
        int lastLineMark = -1; // line of the last OP_LINE
        std::unordered_map<std::string, int> stringLiterals;
        std::unordered_map<uint64_t, int> numberLiterals;
    };

    SQFunctionProto* compileFunction(const SqFunctionDef& def);
    [[noreturn]] static void error(const std::string& msg, SqSourcePos at);
    // An error found while compiling the construct last reached.
    [[noreturn]] void error(const std::string& msg);
    // Notes n as the construct being compiled, for the errors that have no
    // construct of their own (registers or literals running out).
    void reached(const SqNode* n);

    size_t emit(SQOpcode op, int a, int b, int32_t c);
    void patchJump(size_t at);
    void patchJumpTo(size_t at, size_t target);
    size_t pc() const { return fs_->proto->code.size(); }
    int allocReg();
    void freeTo(int reg) { fs_->freeReg = reg; }
    int localTop() const { return fs_->locals.empty() ? 0 : fs_->locals.back().reg + 1; }
    // The innermost local a name in the code refers to, or null.
    const Local* lookupLocal(const std::string& name) const;
    int findLocal(const std::string& name) const;
    // Compiles an expression statement or local declaration, then clears the
    // temporaries it left holding values, so that no stale copy keeps an
    // object alive (weak references and the cycle collector see through it).
    void statementClearingTemporaries(const SqNode* n);
    bool readsObjects(const SqNode* n) const;
    // Whether lhs names a free variable or a constant, which no assignment changes.
    bool isReadOnly(const SqNode* lhs) const;
    void declareLocal(const std::string& name, int reg);
    void closeScope(size_t localsCount);
    int stringConst(const std::string& s);
    int objectConst(const SQObjectPtr& o);
    bool findConst(const std::string& name, SQObjectPtr& out) const;
    bool constOf(const SqNode* n, SQObjectPtr& out) const;
    // An enum is complete when compiled: a member it lacks is a compile error.
    void checkEnumMember(const SqNode* member) const;
    void loadConst(const SQObjectPtr& v, int target);

    void statement(const SqNode* n);
    void block(const SqNode* n);
    void localStatement(const SqNode* n);
    void ifStatement(const SqNode* n);
    void loopBody(const SqNode* body);
    void finishLoop(size_t continueTarget);
    void whileStatement(const SqNode* n);
    void topTestedWhile(const SqNode* n);
    void doWhileStatement(const SqNode* n);
    void forStatement(const SqNode* n);
    void foreachStatement(const SqNode* n);
    void switchStatement(const SqNode* n);
    void tryStatement(const SqNode* n);
    void breakContinue(const SqNode* n, bool isBreak);

    void exprTo(const SqNode* n, int target);
    int exprAny(const SqNode* n);
    void exprDiscard(const SqNode* n);
    bool isSafeDirect(const SqNode* n) const;
    void jumpIfFalse(const SqNode* n, std::vector<size_t>& jumps);
    void jumpIfTrue(const SqNode* n, std::vector<size_t>& jumps);
    void jumpIfTruth(const SqNode* n, bool truth, std::vector<size_t>& jumps);
    // Emits a compare-and-jump for a comparison node; negate jumps when it holds.
    bool comparisonJump(const SqNode* n, bool jumpWhenTrue, std::vector<size_t>& jumps);
    bool numericLiteral(const SqNode* n, SQObjectPtr& out) const;
    int numberConst(const SQObjectPtr& v);
    // Emits R[target] = R[l] op literal when rhs is a numeric literal.
    bool arithWithLiteral(SQOpcode op, int target, int l, const SqNode* rhs);
    void call(const SqNode* n, int target, bool tail);
    // The register of a called local function that the call can read in
    // place, or -1 when the function must be copied before the arguments.
    int localCallee(const SqNode* n) const;
    static bool assignsLocal(const SqNode* n, const std::string& name);
    void assign(const SqNode* n, int target);
    void newSlot(const SqNode* n, int target);
    void compoundAssign(const SqNode* n, int target);
    void incDec(const SqNode* n, int target, bool post);
    void functionLiteral(const SqNode* n, int target);
    void classLiteral(const SqNode* n, int target);
    void tableLiteral(const SqNode* n, int target);
    int keyOf(const SqNode* member, int& keyReg); // member/index key into a register

    SQSharedState* ss_;
    std::string sourceName_;
    bool lineInfo_;
    FuncState* fs_ = nullptr;
    int line_ = 0;
    SqSourcePos at_;
};
