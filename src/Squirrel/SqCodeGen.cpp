/*
 * Compiles a parsed function tree into register-machine code held in SQFunctionProto.
 * compileFunction makes a FuncState current in fs_ for the length of one function, compiles nested
 * function literals recursively through it and restores the parent's state afterward. Registers
 * are used like a stack: locals occupy the bottom, freeReg marks the next free one and each
 * statement frees back to localTop. Forward jumps are emitted with a zero offset and patched once
 * their target is known, and names bound in the shared const table are folded into literals.
 * Errors throw SqCompileError at the last position reached.
 */
#include "SqCodeGen.h"

#include "SqLexer.h"
#include "SqSharedState.h"
#include "SqTable.h"

#include <algorithm>

namespace {
// Registers must fit the 8-bit a operand of an instruction; allocReg and compileFunction refuse to
// go past this.
constexpr int kMaxRegisters = 250;
// Marks an absent base, attribute or member-attribute register in OP_CLASS and OP_NEWMEMBER.
constexpr uint16_t kNoReg = 0xffff;
} // namespace

SqCodeGen::SqCodeGen(SQSharedState* ss, const std::string& sourceName, bool lineInfo)
    : ss_(ss), sourceName_(sourceName), lineInfo_(lineInfo)
{
}

// Never returns; every caller relies on the throw to leave the compile.
void SqCodeGen::error(const std::string& msg, SqSourcePos at) { throw SqCompileError{msg, at.line, at.column}; }

void SqCodeGen::error(const std::string& msg) { error(msg, at_); }

void SqCodeGen::reached(const SqNode* n)
{
    // Nodes without a line keep the previous position for error reports.
    if (n->at.line) at_ = n->at;
}

SQFunctionProto* SqCodeGen::compile(const SqFunctionDef& main) { return compileFunction(main); }

size_t SqCodeGen::emit(SQOpcode op, int a, int b, int32_t c)
{
    SQInstruction i;
    i.op = op;
    // The a operand keeps only the low 8 bits, which kMaxRegisters keeps registers within.
    i.a = static_cast<uint8_t>(a);
    // A literal index too large for the 16-bit operand must never wrap
    // around to another literal; the callers keep wider indexes in c.
    if (b < 0 || b > 0xffff) error("internal compiler error: too many literals");
    i.b = static_cast<uint16_t>(b);
    i.c = c;
    fs_->proto->code.push_back(i);
    // lines stays parallel to code, one entry per instruction.
    fs_->proto->lines.push_back(line_);
    // The returned index lets a jump be patched later.
    return fs_->proto->code.size() - 1;
}

void SqCodeGen::patchJump(size_t at) { patchJumpTo(at, pc()); }

void SqCodeGen::patchJumpTo(size_t at, size_t target)
{
    // Offsets are relative to the next instruction. Example: a jump at 10 to 15 stores 4; a jump
    // at 20 back to 12 stores -9.
    fs_->proto->code[at].c = static_cast<int32_t>(target) - static_cast<int32_t>(at) - 1;
}

int SqCodeGen::allocReg()
{
    // Returns the register that was free; maxReg becomes the prototype's stackSize, and
    // statementHigh tells statementClearingTemporaries how high this statement reached.
    int r = fs_->freeReg++;
    if (fs_->freeReg > kMaxRegisters) error("internal compiler error: too many locals");
    if (fs_->freeReg > fs_->maxReg) fs_->maxReg = fs_->freeReg;
    if (fs_->freeReg > fs_->statementHigh) fs_->statementHigh = fs_->freeReg;
    return r;
}

const SqCodeGen::Local* SqCodeGen::lookupLocal(const std::string& name) const
{
    // Searching from the newest local lets inner declarations shadow outer ones; a free variable
    // hidden by a parameter is never found.
    for (size_t i = fs_->locals.size(); i-- > 0;) {
        const Local& l = fs_->locals[i];
        if (l.name == name && !l.hiddenByParameter) return &l;
    }
    return nullptr;
}

int SqCodeGen::findLocal(const std::string& name) const
{
    const Local* l = lookupLocal(name);
    return l ? l->reg : -1;
}

bool SqCodeGen::isReadOnly(const SqNode* lhs) const
{
    SQObjectPtr c;
    if (lhs->kind == SqNodeKind::Ident) {
        // Free variables and const names cannot be assigned; enum members reached through Member
        // count too.
        if (const Local* l = lookupLocal(lhs->str)) return l->freeVariable;
        return findConst(lhs->str, c);
    }
    return lhs->kind == SqNodeKind::Member && constOf(lhs, c);
}

void SqCodeGen::declareLocal(const std::string& name, int reg)
{
    fs_->locals.push_back({name, reg, static_cast<uint32_t>(pc())});
    // Raising freeReg past reg keeps the new local out of the temporaries.
    if (fs_->freeReg <= reg) fs_->freeReg = reg + 1;
    if (fs_->freeReg > fs_->maxReg) fs_->maxReg = fs_->freeReg;
}

void SqCodeGen::closeScope(size_t localsCount)
{
    while (fs_->locals.size() > localsCount) {
        Local& l = fs_->locals.back();
        // Each closed local leaves a record of the pc range over which it was live.
        fs_->proto->locals.push_back({l.name, l.startPc, static_cast<uint32_t>(pc()), static_cast<uint32_t>(l.reg)});
        fs_->locals.pop_back();
    }
    freeTo(localTop());
}

int SqCodeGen::stringConst(const std::string& s)
{
    // Each distinct string takes one literal slot per function.
    auto it = fs_->stringLiterals.find(s);
    if (it != fs_->stringLiterals.end()) return it->second;
    int idx = static_cast<int>(fs_->proto->literals.size());
    fs_->proto->literals.push_back(ss_->strObj(s.data(), static_cast<SQInteger>(s.size())));
    fs_->stringLiterals[s] = idx;
    return idx;
}

int SqCodeGen::objectConst(const SQObjectPtr& o)
{
    // Only strings are deduplicated; other objects get a new slot each time.
    if (o._type == OT_STRING) return stringConst(std::string(o._unVal.pString->chars(), static_cast<size_t>(o._unVal.pString->len)));
    fs_->proto->literals.push_back(o);
    return static_cast<int>(fs_->proto->literals.size() - 1);
}

bool SqCodeGen::findConst(const std::string& name, SQObjectPtr& out) const
{
    // Without a const table nothing folds.
    if (ss_->constTable._type != OT_TABLE) return false;
    SQObjectPtr key = ss_->strObj(name.data(), static_cast<SQInteger>(name.size()));
    return ss_->constTable._unVal.pTable->get(key, out);
}

void SqCodeGen::checkEnumMember(const SqNode* member) const
{
    SQObjectPtr owner, value;
    // A name that folds to a table is an enum; a member it lacks is a compile error instead of a
    // runtime lookup.
    if (member->kids[0]->kind == SqNodeKind::Ident && constOf(member->kids[0].get(), owner) &&
        owner._type == OT_TABLE && !constOf(member, value))
        error("invalid constant [" + member->kids[0]->str + "." + member->str + "]", member->at);
}

// Constant folding of const names and enum members.
bool SqCodeGen::constOf(const SqNode* n, SQObjectPtr& out) const
{
    if (n->kind == SqNodeKind::Ident) {
        // A local of the same name hides the constant.
        if (findLocal(n->str) >= 0) return false;
        return findConst(n->str, out);
    }
    if (n->kind == SqNodeKind::Member) {
        SQObjectPtr owner;
        if (!constOf(n->kids[0].get(), owner) || owner._type != OT_TABLE) return false;
        SQObjectPtr key = ss_->strObj(n->str.data(), static_cast<SQInteger>(n->str.size()));
        return owner._unVal.pTable->get(key, out);
    }
    return false;
}

void SqCodeGen::loadConst(const SQObjectPtr& v, int target)
{
    switch (v._type) {
    // Numbers, bools and null load inline from the c operand; other values go through the literal
    // table.
    case OT_INTEGER: emit(OP_LOADINT, target, 0, v._unVal.nInteger); break;
    case OT_FLOAT: {
        int32_t bits;
        std::memcpy(&bits, &v._unVal.fFloat, 4);
        emit(OP_LOADFLOAT, target, 0, bits);
        break;
    }
    case OT_BOOL: emit(OP_LOADBOOL, target, 0, v._unVal.nInteger); break;
    case OT_NULL: emit(OP_LOADNULLS, target, 0, 1); break;
    default: emit(OP_LOAD, target, 0, objectConst(v)); break;
    }
}

SQFunctionProto* SqCodeGen::compileFunction(const SqFunctionDef& def)
{
    FuncState state;
    state.proto = new SQFunctionProto();
    // The holder keeps a reference to the prototype, so it is released if an error throws out of
    // the body.
    SQObjectPtr protoHolder(OT_FUNCPROTO, state.proto);
    FuncState* parent = fs_;
    // Only the outermost function is the script's main, where returned calls are not made tail
    // calls.
    state.scriptMain = parent == nullptr;
    fs_ = &state;
    int savedLine = line_;
    SqSourcePos savedAt = at_;
    line_ = def.line;
    at_ = def.at;
    SQFunctionProto* p = state.proto;
    p->name = def.name.empty() ? SQObjectPtr() : ss_->strObj(def.name.data(), static_cast<SQInteger>(def.name.size()));
    p->sourceName = ss_->strObj(sourceName_.data(), static_cast<SQInteger>(sourceName_.size()));
    p->varParams = def.varParams;
    p->isGenerator = def.isGenerator;
    // this counts as a parameter: two declared parameters give nParams 3.
    p->nParams = static_cast<uint32_t>(def.params.size() + 1);
    p->nDefaults = static_cast<uint32_t>(def.defaults.size());
    p->paramNames.push_back("this");
    // Register 0 is this; parameters follow from 1, then free variables, each in the next
    // register.
    declareLocal("this", 0);
    for (const std::string& name : def.params) {
        p->paramNames.push_back(name);
        declareLocal(name, static_cast<int>(fs_->locals.size()));
    }
    for (const std::string& name : def.outerNames) {
        p->outerNames.push_back(name);
        declareLocal(name, static_cast<int>(fs_->locals.size()));
        fs_->locals.back().freeVariable = true;
        // A parameter of the same name is what the body reads and assigns.
        fs_->locals.back().hiddenByParameter =
            std::find(def.params.begin(), def.params.end(), name) != def.params.end();
    }
    if (fs_->locals.size() > static_cast<size_t>(kMaxRegisters))
        error("internal compiler error: too many locals", def.at);
    for (const SqNodePtr& s : def.body->kids) statement(s.get());
    // Every body ends with a return, for control that falls off its end.
    emit(OP_RETURN, 0, 0, 0);
    closeScope(0);
    p->stackSize = static_cast<uint32_t>(state.maxReg);
    fs_ = parent;
    line_ = savedLine;
    at_ = savedAt;
    // This extra reference outlives protoHolder, which releases its own on return.
    p->addRef();
    return p; // caller owns one reference
}

// ---------------------------------------------------------------- statements

void SqCodeGen::statementClearingTemporaries(const SqNode* n)
{
    // statementHigh restarts at the current top so it measures only this statement's temporaries.
    fs_->statementHigh = fs_->freeReg;
    if (n->kind == SqNodeKind::ExprStmt) exprDiscard(n->kids[0].get());
    else localStatement(n);
    // A call's function, this and argument registers (placed just above
    // the statement's result, or from a new local's own register on) keep
    // their values, as the machine leaves them; the values that other
    // instructions consumed above them are cleared.
    int from = fs_->freeReg;
    bool objects = false;
    for (const SqNodePtr& k : n->kids) {
        if (!k) continue;
        if (k->kind == SqNodeKind::Call) {
            const int beforeCall = n->kind == SqNodeKind::Local ? 0 : 1;
            // Example: f(a, b) as an expression statement with freeReg 3 calls from base 3, with
            // this in 4 and arguments in 5 and 6; from becomes 3 + 1 + 3 = 7. For a local, the
            // call's base is the local's own register, so only this and the arguments are added.
            if (n->kids.size() == 1) from += beforeCall + static_cast<int>(k->kids.size());
            for (const SqNodePtr& part : k->kids) objects = objects || readsObjects(part.get());
        } else {
            objects = objects || readsObjects(k.get());
        }
    }
    // Registers are cleared only when some temporary may hold an object rather than a value copied
    // from a local or literal, and only if any were used at or above from.
    if (objects && fs_->statementHigh > from) emit(OP_LOADNULLS, from, 0, fs_->statementHigh - from);
}

bool SqCodeGen::readsObjects(const SqNode* n) const
{
    // Whether evaluating n may put a value other than a local's or a
    // literal into a temporary; arithmetic on locals and literals does not.
    if (!n) return false;
    switch (n->kind) {
    // A name that is not a local is read from a table, so its value may be any object.
    case SqNodeKind::Ident: return findLocal(n->str) < 0;
    case SqNodeKind::RootIdent: case SqNodeKind::Member: case SqNodeKind::Index: case SqNodeKind::Call:
    case SqNodeKind::Table: case SqNodeKind::Array: case SqNodeKind::Function: case SqNodeKind::Class:
    case SqNodeKind::Delegate: case SqNodeKind::Clone: case SqNodeKind::Resume: case SqNodeKind::Vargv:
    case SqNodeKind::Parent:
        return true;
    default: break;
    }
    for (const SqNodePtr& k : n->kids) {
        if (readsObjects(k.get())) return true;
    }
    return false;
}

void SqCodeGen::statement(const SqNode* n)
{
    if (!n) return;
    line_ = n->line;
    reached(n);
    // With debug info, each statement on a new line tells the debug hook.
    if (lineInfo_ && n->kind != SqNodeKind::Block && n->line != fs_->lastLineMark) {
        // lastLineMark keeps statements sharing a line to one mark; blocks emit none of their own.
        fs_->lastLineMark = n->line;
        emit(OP_LINE, 0, 0, n->line);
    }
    switch (n->kind) {
    case SqNodeKind::Block: block(n); break;
    case SqNodeKind::Empty: break;
    case SqNodeKind::ExprStmt:
    case SqNodeKind::Local: statementClearingTemporaries(n); break;
    case SqNodeKind::If: ifStatement(n); break;
    case SqNodeKind::While: whileStatement(n); break;
    case SqNodeKind::DoWhile: doWhileStatement(n); break;
    case SqNodeKind::For: forStatement(n); break;
    case SqNodeKind::Foreach: foreachStatement(n); break;
    case SqNodeKind::Switch: switchStatement(n); break;
    case SqNodeKind::Try: tryStatement(n); break;
    case SqNodeKind::Break: breakContinue(n, true); break;
    case SqNodeKind::Continue: breakContinue(n, false); break;
    case SqNodeKind::Return: {
        if (n->kids.empty()) {
            emit(OP_RETURN, 0, 0, 0);
            break;
        }
        const SqNode* e = n->kids[0].get();
        // A returned call becomes a tail call only with no trap open, outside generators and
        // outside the script's main; TAILCALL then ends the frame with no RETURN emitted here.
        if (e->kind == SqNodeKind::Call && fs_->trapDepth == 0 && !fs_->proto->isGenerator && !fs_->scriptMain) {
            int base = fs_->freeReg;
            call(e, base, true);
            break;
        }
        int r = exprAny(e);
        emit(OP_RETURN, r, 1, 0);
        break;
    }
    case SqNodeKind::Yield: {
        // b tells the machine whether a value was yielded.
        int r = allocReg();
        if (!n->kids.empty()) exprTo(n->kids[0].get(), r);
        emit(OP_YIELD, r, n->kids.empty() ? 0 : 1, 0);
        break;
    }
    case SqNodeKind::Throw: {
        int r = exprAny(n->kids[0].get());
        emit(OP_THROW, r, 0, 0);
        break;
    }
    default: exprDiscard(n); break;
    }
    // Whatever temporaries the statement used are free again for the next one.
    freeTo(localTop());
}

void SqCodeGen::block(const SqNode* n)
{
    size_t count = fs_->locals.size();
    for (const SqNodePtr& s : n->kids) statement(s.get());
    closeScope(count);
}

void SqCodeGen::localStatement(const SqNode* n)
{
    for (size_t i = 0; i < n->names.size(); ++i) {
        // Each name takes the register just above the current locals and is declared only after
        // its initializer, so an initializer naming it still reads the outer binding.
        int reg = localTop();
        freeTo(reg);
        allocReg();
        if (n->kids[i]) {
            line_ = n->kids[i]->line;
            exprTo(n->kids[i].get(), reg);
        } else {
            // A local without an initializer starts as null.
            emit(OP_LOADNULLS, reg, 0, 1);
        }
        declareLocal(n->names[i], reg);
    }
}

void SqCodeGen::ifStatement(const SqNode* n)
{
    std::vector<size_t> falseJumps;
    jumpIfFalse(n->kids[0].get(), falseJumps);
    // The condition's temporaries are freed before the branch bodies take registers.
    freeTo(localTop());
    size_t count = fs_->locals.size();
    statement(n->kids[1].get());
    closeScope(count);
    if (n->kids.size() > 2) {
        // The then branch jumps over the else branch; failed tests land at the else.
        size_t endJump = emit(OP_JMP, 0, 0, 0);
        for (size_t j : falseJumps) patchJump(j);
        statement(n->kids[2].get());
        closeScope(count);
        patchJump(endJump);
    } else {
        for (size_t j : falseJumps) patchJump(j);
    }
}

// Whether a loop condition may be compiled twice: small, and holding no
// function, class or container literal (whose code would double at every
// nesting level).
static bool repeatableCondition(const SqNode* n, int& budget)
{
    // The budget counts nodes across the whole tree, so at most 48 are allowed.
    if (!n) return true;
    if (--budget < 0) return false;
    switch (n->kind) {
    case SqNodeKind::Function: case SqNodeKind::Class: case SqNodeKind::Table: case SqNodeKind::Array:
    case SqNodeKind::Delegate:
        return false;
    default: break;
    }
    // Nodes carrying members or a function body count as literals too.
    if (!n->members.empty() || n->func) return false;
    for (const SqNodePtr& k : n->kids) {
        if (!repeatableCondition(k.get(), budget)) return false;
    }
    return true;
}

static bool repeatableCondition(const SqNode* n)
{
    int budget = 48;
    return repeatableCondition(n, budget);
}

// A loop's body in its own scope, with breaks and continues gathered.
void SqCodeGen::loopBody(const SqNode* body)
{
    // The trap depth at loop entry tells break and continue how many traps to pop.
    fs_->loops.push_back({{}, {}, fs_->trapDepth, false});
    size_t count = fs_->locals.size();
    statement(body);
    closeScope(count);
}

// Ends the innermost loop: breaks go to here, continues to continueTarget.
void SqCodeGen::finishLoop(size_t continueTarget)
{
    Loop loop = std::move(fs_->loops.back());
    fs_->loops.pop_back();
    for (size_t j : loop.breaks) patchJump(j);
    // Each loop picks its continue target: the condition, the increment or the FOREACH.
    for (size_t j : loop.continues) patchJumpTo(j, continueTarget);
}

// Loops test their condition at the bottom, so that each turn costs one
// conditional jump; a first test at the top skips a loop that never runs.
// A condition that cannot be repeated is tested at the top only, with a jump
// back to it.
void SqCodeGen::whileStatement(const SqNode* n)
{
    if (!repeatableCondition(n->kids[0].get())) {
        topTestedWhile(n);
        return;
    }
    std::vector<size_t> exits;
    // Layout: a first test jumping to the exit, the body, then the test again jumping back to the
    // body when true; continues go to that second test.
    jumpIfFalse(n->kids[0].get(), exits);
    freeTo(localTop());
    size_t bodyStart = pc();
    loopBody(n->kids[1].get());
    size_t condPc = pc();
    // Errors in the repeated test report the condition's line when it has one.
    line_ = n->kids[0]->line ? n->kids[0]->line : line_;
    std::vector<size_t> backs;
    jumpIfTrue(n->kids[0].get(), backs);
    freeTo(localTop());
    for (size_t j : backs) patchJumpTo(j, bodyStart);
    for (size_t j : exits) patchJump(j);
    finishLoop(condPc);
}

void SqCodeGen::topTestedWhile(const SqNode* n)
{
    size_t start = pc();
    std::vector<size_t> exits;
    jumpIfFalse(n->kids[0].get(), exits);
    freeTo(localTop());
    loopBody(n->kids[1].get());
    // The back jump returns to the one test at the top, where continues also go.
    size_t back = emit(OP_JMP, 0, 0, 0);
    patchJumpTo(back, start);
    for (size_t j : exits) patchJump(j);
    finishLoop(start);
}

void SqCodeGen::doWhileStatement(const SqNode* n)
{
    size_t start = pc();
    loopBody(n->kids[0].get());
    // A do-while has no first test; continues go to the condition at the bottom.
    size_t condPc = pc();
    std::vector<size_t> backs;
    jumpIfTrue(n->kids[1].get(), backs);
    freeTo(localTop());
    for (size_t j : backs) patchJumpTo(j, start);
    finishLoop(condPc);
}

void SqCodeGen::forStatement(const SqNode* n)
{
    size_t count = fs_->locals.size();
    // The initializer's locals belong to the for's scope, closed after the loop.
    if (n->kids[0]) statement(n->kids[0].get());
    bool bottomTest = repeatableCondition(n->kids[1].get());
    size_t condStart = pc();
    std::vector<size_t> exits;
    if (n->kids[1]) jumpIfFalse(n->kids[1].get(), exits);
    freeTo(localTop());
    size_t bodyStart = pc();
    loopBody(n->kids[3].get());
    // Continues run the increment before the condition.
    size_t incPc = pc();
    if (n->kids[2]) {
        line_ = n->kids[2]->line;
        exprDiscard(n->kids[2].get());
        freeTo(localTop());
    }
    std::vector<size_t> backs;
    if (n->kids[1] && bottomTest) {
        if (n->kids[1]->line) line_ = n->kids[1]->line;
        jumpIfTrue(n->kids[1].get(), backs);
        freeTo(localTop());
        for (size_t j : backs) patchJumpTo(j, bodyStart);
    } else {
        // With no condition, or one too large to repeat, the back jump returns to condStart, which
        // tests at the top or, with no condition, loops until a break.
        patchJumpTo(emit(OP_JMP, 0, 0, 0), condStart);
    }
    for (size_t j : exits) patchJump(j);
    finishLoop(incPc);
    closeScope(count);
}

void SqCodeGen::foreachStatement(const SqNode* n)
{
    size_t count = fs_->locals.size();
    int base = localTop();
    freeTo(base);
    // Four registers from base: the container copy, the iterator, the index and the value.
    for (int i = 0; i < 4; ++i) allocReg();
    // A container held in a local is read from that local at every step,
    // so assigning the local inside the loop changes what the loop walks;
    // any other container is walked from a copy taken once.
    const SqNode* container = n->kids[0].get();
    // Example: foreach over local xs reads xs's own register at each step; foreach over getList()
    // stores the result once in base.
    int containerReg = container->kind == SqNodeKind::Ident ? findLocal(container->str) : -1;
    const bool copied = containerReg < 0;
    if (copied) {
        containerReg = base;
        exprTo(container, base);
    }
    declareLocal("@container@", base);
    // The copy's register stays empty when the loop reads a local.
    emit(OP_LOADNULLS, copied ? base + 1 : base, 0, copied ? 3 : 4);
    // The iterator and an unnamed index take the names the error printout
    // shows for them.
    declareLocal("@ITERATOR@", base + 1);
    declareLocal(n->names[0].empty() ? "@INDEX@" : n->names[0], base + 2);
    declareLocal(n->names[1], base + 3);
    // FOREACH's jump is patched below to just past the back jump, which leaves the loop; the back
    // jump and continues both return to it.
    size_t start = emit(OP_FOREACH, base, containerReg, 0);
    loopBody(n->kids[1].get());
    size_t back = emit(OP_JMP, 0, 0, 0);
    patchJumpTo(back, start);
    patchJump(start);
    finishLoop(start);
    closeScope(count);
}

void SqCodeGen::switchStatement(const SqNode* n)
{
    size_t count = fs_->locals.size();
    // The value lives in a hidden local, so each case test compares against one evaluated value.
    int value = localTop();
    freeTo(value);
    allocReg();
    exprTo(n->kids[0].get(), value);
    declareLocal("@switch@", value);
    fs_->loops.push_back({{}, {}, fs_->trapDepth, true});
    size_t pendingFallthrough = SIZE_MAX;
    size_t pendingTestFail = SIZE_MAX;
    const SqNode* defaultBody = nullptr;
    for (size_t i = 1; i + 1 < n->kids.size(); i += 2) {
        const SqNode* label = n->kids[i].get();
        const SqNode* body = n->kids[i + 1].get();
        if (!label) {
            defaultBody = body;
            continue;
        }
        if (pendingTestFail != SIZE_MAX) patchJump(pendingTestFail);
        line_ = label->line;
        int t = exprAny(label);
        // As in jumpIfFalse, JEQ's jump is taken when the test fails, here toward the next case's
        // test.
        pendingTestFail = emit(OP_JEQ, value, t, 0);
        freeTo(localTop());
        // The previous body's closing jump is patched after this test, so falling through skips
        // the test and enters this body.
        if (pendingFallthrough != SIZE_MAX) patchJump(pendingFallthrough);
        size_t bodyCount = fs_->locals.size();
        for (const SqNodePtr& s : body->kids) statement(s.get());
        closeScope(bodyCount);
        pendingFallthrough = emit(OP_JMP, 0, 0, 0);
    }
    // A failed last test and the last body's fall-through both go to the default body, compiled
    // last wherever it appears. Example: case 1: A; case 2: B; default: D runs A, B and D for
    // value 1, and D alone for 3.
    if (pendingTestFail != SIZE_MAX) patchJump(pendingTestFail);
    if (pendingFallthrough != SIZE_MAX) patchJump(pendingFallthrough);
    if (defaultBody) {
        size_t bodyCount = fs_->locals.size();
        for (const SqNodePtr& s : defaultBody->kids) statement(s.get());
        closeScope(bodyCount);
    }
    Loop loop = std::move(fs_->loops.back());
    fs_->loops.pop_back();
    for (size_t j : loop.breaks) patchJump(j);
    // 'continue' inside a switch belongs to the enclosing loop
    if (!loop.continues.empty()) {
        // continue is handed to the enclosing loop's list, so finishLoop there patches it.
        if (fs_->loops.empty()) error("'continue' has to be in a loop block", n->at);
        for (size_t j : loop.continues) fs_->loops.back().continues.push_back(j);
    }
    closeScope(count);
}

void SqCodeGen::tryStatement(const SqNode* n)
{
    size_t count = fs_->locals.size();
    int errReg = localTop();
    freeTo(errReg);
    allocReg();
    // The trap's jump is patched below to the catch body; errReg receives the error.
    size_t trap = emit(OP_PUSHTRAP, errReg, 0, 0);
    ++fs_->trapDepth;
    statement(n->kids[0].get());
    closeScope(count);
    --fs_->trapDepth;
    // Normal exit pops this one trap and jumps past the catch.
    emit(OP_POPTRAP, 0, 0, 1);
    size_t endJump = emit(OP_JMP, 0, 0, 0);
    patchJump(trap);
    freeTo(errReg);
    allocReg();
    // The catch variable names the same register the trap writes.
    declareLocal(n->names[0], errReg);
    statement(n->kids[1].get());
    closeScope(count);
    patchJump(endJump);
}

void SqCodeGen::breakContinue(const SqNode* n, bool isBreak)
{
    Loop* target = nullptr;
    for (size_t i = fs_->loops.size(); i-- > 0;) {
        // break takes the innermost loop or switch; continue the innermost entry that is not a
        // switch.
        if (isBreak || !fs_->loops[i].isSwitch) {
            target = &fs_->loops[i];
            break;
        }
    }
    // A continue whose innermost construct is a switch is recorded there instead; switchStatement
    // hands it up to the enclosing loop.
    if (!isBreak && !fs_->loops.empty() && fs_->loops.back().isSwitch) target = &fs_->loops.back();
    if (!target) error(isBreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block", n->at);
    int traps = fs_->trapDepth - target->trapDepth;
    // Example: a break at trap depth 2 out of a loop entered at depth 0 pops both traps before
    // jumping.
    if (traps > 0) emit(OP_POPTRAP, 0, 0, traps);
    size_t j = emit(OP_JMP, 0, 0, 0);
    (isBreak ? target->breaks : target->continues).push_back(j);
}

// --------------------------------------------------------------- expressions

bool SqCodeGen::isSafeDirect(const SqNode* n) const
{
    // Kinds that assign compiles straight into the target local's register; any other right side
    // goes through a temporary and a MOVE.
    switch (n->kind) {
    case SqNodeKind::Integer: case SqNodeKind::Float: case SqNodeKind::String: case SqNodeKind::Null:
    case SqNodeKind::True: case SqNodeKind::False: case SqNodeKind::Ident: case SqNodeKind::This:
    case SqNodeKind::Member: case SqNodeKind::Index: case SqNodeKind::Binary: case SqNodeKind::Unary:
    case SqNodeKind::Typeof: case SqNodeKind::Clone: case SqNodeKind::Vargc: case SqNodeKind::Vargv:
    case SqNodeKind::Call: case SqNodeKind::Function:
        return true;
    default: return false;
    }
}

int SqCodeGen::exprAny(const SqNode* n)
{
    // Locals and this are read in place with no instruction, so a caller must not write to the
    // returned register.
    if (n->kind == SqNodeKind::Ident) {
        int r = findLocal(n->str);
        if (r >= 0) return r;
    }
    if (n->kind == SqNodeKind::This) return 0;
    int t = allocReg();
    exprTo(n, t);
    return t;
}

void SqCodeGen::exprDiscard(const SqNode* n)
{
    // Assignments, calls and increments get target -1 so they store no result; anything else lands
    // in a temporary that is freed again.
    int top = fs_->freeReg;
    switch (n->kind) {
    case SqNodeKind::PostIncDec: incDec(n, -1, false); break;
    case SqNodeKind::PreIncDec: incDec(n, -1, false); break;
    case SqNodeKind::Assign: assign(n, -1); break;
    case SqNodeKind::Call: call(n, -1, false); break;
    case SqNodeKind::CompoundAssign: compoundAssign(n, -1); break;
    case SqNodeKind::NewSlot: newSlot(n, -1); break;
    default: {
        int t = allocReg();
        exprTo(n, t);
        break;
    }
    }
    freeTo(top);
}

static SQOpcode arithOp(int tk)
{
    switch (tk) {
    case '+': return OP_ADD;
    case '-': return OP_SUB;
    case '*': return OP_MUL;
    case '/': return OP_DIV;
    case '%': return OP_MOD;
    case '&': return OP_BAND;
    case '|': return OP_BOR;
    case '^': return OP_BXOR;
    case TK_SHIFTL: return OP_SHL;
    case TK_SHIFTR: return OP_SHR;
    case TK_USHIFTR: return OP_USHR;
    case TK_EQ: return OP_EQ;
    case TK_NE: return OP_NE;
    case '<': return OP_LT;
    case TK_LE: return OP_LE;
    case '>': return OP_GT;
    case TK_GE: return OP_GE;
    case TK_INSTANCEOF: return OP_INSTANCEOF;
    case TK_IN: return OP_IN;
    // An unknown token falls back to addition.
    default: return OP_ADD;
    }
}

bool SqCodeGen::numericLiteral(const SqNode* n, SQObjectPtr& out) const
{
    if (n->kind == SqNodeKind::Integer) {
        out = SQObjectPtr(static_cast<SQInteger>(n->ival));
        return true;
    }
    if (n->kind == SqNodeKind::Float) {
        out = SQObjectPtr(static_cast<SQFloat>(n->fval));
        return true;
    }
    // A name or enum member that folds to a number counts as a literal too.
    if (!constOf(n, out)) return false;
    return out._type == OT_INTEGER || out._type == OT_FLOAT;
}

int SqCodeGen::numberConst(const SQObjectPtr& v)
{
    uint32_t bits;
    // The key joins a float flag above bit 31 with the value's first four bytes, so an integer and
    // a float with the same bytes keep separate slots.
    std::memcpy(&bits, &v._unVal, 4);
    uint64_t key = (static_cast<uint64_t>(v._type == OT_FLOAT) << 32) | bits;
    auto it = fs_->numberLiterals.find(key);
    if (it != fs_->numberLiterals.end()) return it->second;
    int idx = static_cast<int>(fs_->proto->literals.size());
    fs_->proto->literals.push_back(v);
    fs_->numberLiterals[key] = idx;
    return idx;
}

static SQOpcode literalVariant(SQOpcode op)
{
    // Relies on the K opcodes following the same order as the register forms: OP_SUB maps to
    // OP_ADDK + 1.
    if (op >= OP_ADD && op <= OP_MOD) return static_cast<SQOpcode>(OP_ADDK + (op - OP_ADD));
    if (op >= OP_BAND && op <= OP_USHR) return static_cast<SQOpcode>(OP_BANDK + (op - OP_BAND));
    if (op >= OP_EQ && op <= OP_GE) return static_cast<SQOpcode>(OP_JEQK + (op - OP_EQ));
    return op;
}

bool SqCodeGen::arithWithLiteral(SQOpcode op, int target, int l, const SqNode* rhs)
{
    // Comparisons are left to comparisonJump; only arithmetic takes the literal form here, with
    // the literal index in c.
    bool arithmetic = (op >= OP_ADD && op <= OP_MOD) || (op >= OP_BAND && op <= OP_USHR);
    SQObjectPtr value;
    if (!arithmetic || !numericLiteral(rhs, value)) return false;
    SQOpcode k = literalVariant(op);
    emit(k, target, l, numberConst(value));
    return true;
}

// Comparison results come from one three-way compare, so "not less" is
// exactly "greater or equal": a jump on the opposite comparison is the same
// test negated.
static SQOpcode oppositeJump(SQOpcode j)
{
    switch (j) {
    case OP_JEQ: return OP_JNE;
    case OP_JNE: return OP_JEQ;
    case OP_JLT: return OP_JGE;
    case OP_JGE: return OP_JLT;
    case OP_JLE: return OP_JGT;
    case OP_JGT: return OP_JLE;
    default: return j;
    }
}

bool SqCodeGen::comparisonJump(const SqNode* n, bool jumpWhenTrue, std::vector<size_t>& jumps)
{
    if (n->kind != SqNodeKind::Binary) return false;
    SQOpcode op = arithOp(n->op);
    if (op < OP_EQ || op > OP_GE) return false;
    int top = fs_->freeReg;
    SQOpcode jump = static_cast<SQOpcode>(OP_JEQ + (op - OP_EQ));
    // A jump opcode jumps when its test fails, so jumping on a true comparison uses the opposite
    // one. Example: i < 10 under jumpIfTrue emits JGE, whose jump is taken exactly when i < 10.
    if (jumpWhenTrue) jump = oppositeJump(jump);
    int l = exprAny(n->kids[0].get());
    SQObjectPtr value;
    int k;
    // The literal form keeps its index in the 16-bit b operand; a larger index falls back to a
    // register.
    if (numericLiteral(n->kids[1].get(), value) && (k = numberConst(value)) <= 0xffff) {
        line_ = n->line;
        jumps.push_back(emit(static_cast<SQOpcode>(OP_JEQK + (jump - OP_JEQ)), l, k, 0));
    } else {
        int r = exprAny(n->kids[1].get());
        line_ = n->line;
        jumps.push_back(emit(jump, l, r, 0));
    }
    // The operands' temporaries are freed; callers need only the recorded jump.
    freeTo(top);
    return true;
}

void SqCodeGen::jumpIfFalse(const SqNode* n, std::vector<size_t>& jumps)
{
    jumpIfTruth(n, false, jumps);
}

void SqCodeGen::jumpIfTrue(const SqNode* n, std::vector<size_t>& jumps)
{
    jumpIfTruth(n, true, jumps);
}

void SqCodeGen::jumpIfTruth(const SqNode* n, bool truth, std::vector<size_t>& jumps)
{
    int top = fs_->freeReg;
    if (comparisonJump(n, truth, jumps)) return;
    // Jumping on true: either side of '||' may jump, while '&&' skips past
    // its right side when its left is false. Jumping on false: the same with
    // the two operators swapped.
    const SqNodeKind eitherSide = truth ? SqNodeKind::Or : SqNodeKind::And;
    const SqNodeKind bothSides = truth ? SqNodeKind::And : SqNodeKind::Or;
    // Example: a && b under jumpIfFalse jumps out from either side; a || b under jumpIfFalse first
    // jumps past b when a is true, then jumps out when b is false.
    if (n->kind == eitherSide) {
        jumpIfTruth(n->kids[0].get(), truth, jumps);
        jumpIfTruth(n->kids[1].get(), truth, jumps);
        return;
    }
    if (n->kind == bothSides) {
        std::vector<size_t> skip;
        jumpIfTruth(n->kids[0].get(), !truth, skip);
        jumpIfTruth(n->kids[1].get(), truth, jumps);
        for (size_t j : skip) patchJump(j);
        return;
    }
    int r = exprAny(n);
    // Any other value is tested for truth with JNZ or JZ on its register.
    jumps.push_back(emit(truth ? OP_JNZ : OP_JZ, r, 0, 0));
    freeTo(top);
}

void SqCodeGen::exprTo(const SqNode* n, int target)
{
    int top = fs_->freeReg;
    if (n->line) line_ = n->line;
    reached(n);
    switch (n->kind) {
    case SqNodeKind::Integer: emit(OP_LOADINT, target, 0, n->ival); break;
    case SqNodeKind::Float: {
        int32_t bits;
        std::memcpy(&bits, &n->fval, 4);
        emit(OP_LOADFLOAT, target, 0, bits);
        break;
    }
    case SqNodeKind::String: emit(OP_LOAD, target, 0, stringConst(n->str)); break;
    case SqNodeKind::Null: emit(OP_LOADNULLS, target, 0, 1); break;
    case SqNodeKind::True: emit(OP_LOADBOOL, target, 0, 1); break;
    case SqNodeKind::False: emit(OP_LOADBOOL, target, 0, 0); break;
    case SqNodeKind::This:
        // this is register 0, so loading it into register 0 needs no instruction.
        if (target != 0) emit(OP_MOVE, target, 0, 0);
        break;
    case SqNodeKind::Ident: {
        int r = findLocal(n->str);
        if (r >= 0) {
            if (r != target) emit(OP_MOVE, target, r, 0);
            break;
        }
        SQObjectPtr c;
        // A name that is neither local nor const is looked up through GETK at run time.
        if (findConst(n->str, c)) {
            loadConst(c, target);
            break;
        }
        emit(OP_GETK, target, 0, stringConst(n->str));
        break;
    }
    case SqNodeKind::RootIdent:
        emit(OP_LOADROOT, target, 0, 0);
        // The root table is loaded into the target, which then receives the slot read from it.
        emit(OP_GETKS, target, target, stringConst(n->str));
        break;
    case SqNodeKind::Member: {
        SQObjectPtr c;
        if (constOf(n, c)) {
            loadConst(c, target);
            break;
        }
        checkEnumMember(n);
        int obj = exprAny(n->kids[0].get());
        line_ = n->line;
        emit(OP_GETKS, target, obj, stringConst(n->str));
        break;
    }
    case SqNodeKind::Index: {
        int obj = exprAny(n->kids[0].get());
        int key = exprAny(n->kids[1].get());
        line_ = n->line;
        emit(OP_GET, target, obj, key);
        break;
    }
    case SqNodeKind::Parent: {
        int obj = exprAny(n->kids[0].get());
        emit(OP_GETPARENT, target, obj, 0);
        break;
    }
    case SqNodeKind::Call: call(n, target, false); break;
    case SqNodeKind::Binary: {
        SQOpcode op = arithOp(n->op);
        const SqNode* rhs = n->kids[1].get();
        // Only an addition takes the immediate form: its slow path adds, so a
        // subtraction from a string or an object with _sub must stay one.
        if (op == OP_ADD && rhs->kind == SqNodeKind::Integer && rhs->ival > -30000 && rhs->ival < 30000) {
            int l = exprAny(n->kids[0].get());
            line_ = n->line;
            // The immediate goes in c; only values from -29999 to 29999 take this form.
            emit(OP_ADDI, target, l, rhs->ival);
            break;
        }
        int l = exprAny(n->kids[0].get());
        line_ = n->line;
        if (arithWithLiteral(op, target, l, rhs)) break;
        int r = exprAny(rhs);
        line_ = n->line;
        emit(op, target, l, r);
        break;
    }
    case SqNodeKind::And:
    case SqNodeKind::Or: {
        int t = allocReg();
        // Both sides write one temporary, so the short-circuit jump leaves whichever value decided
        // the result, which is then moved to the target.
        exprTo(n->kids[0].get(), t);
        size_t j = emit(n->kind == SqNodeKind::And ? OP_JZ : OP_JNZ, t, 0, 0);
        exprTo(n->kids[1].get(), t);
        patchJump(j);
        emit(OP_MOVE, target, t, 1);
        break;
    }
    case SqNodeKind::Unary: {
        int r = exprAny(n->kids[0].get());
        line_ = n->line;
        emit(n->op == '-' ? OP_NEG : n->op == '!' ? OP_NOT : OP_BNOT, target, r, 0);
        break;
    }
    case SqNodeKind::Typeof: {
        int r = exprAny(n->kids[0].get());
        emit(OP_TYPEOF, target, r, 0);
        break;
    }
    case SqNodeKind::Clone: {
        int r = exprAny(n->kids[0].get());
        emit(OP_CLONE, target, r, 0);
        break;
    }
    case SqNodeKind::Resume: {
        int r = exprAny(n->kids[0].get());
        emit(OP_RESUME, target, r, 0);
        break;
    }
    case SqNodeKind::Ternary: {
        std::vector<size_t> falseJumps;
        // Both arms write the same temporary, so the MOVE after them copies whichever arm ran.
        jumpIfFalse(n->kids[0].get(), falseJumps);
        int t = allocReg();
        exprTo(n->kids[1].get(), t);
        size_t end = emit(OP_JMP, 0, 0, 0);
        for (size_t j : falseJumps) patchJump(j);
        exprTo(n->kids[2].get(), t);
        patchJump(end);
        emit(OP_MOVE, target, t, 1);
        break;
    }
    case SqNodeKind::Assign: assign(n, target); break;
    case SqNodeKind::NewSlot: newSlot(n, target); break;
    case SqNodeKind::CompoundAssign: compoundAssign(n, target); break;
    case SqNodeKind::PreIncDec: incDec(n, target, false); break;
    case SqNodeKind::PostIncDec: incDec(n, target, true); break;
    case SqNodeKind::Delete: {
        const SqNode* t = n->kids[0].get();
        // Only slots can be deleted; a plain name that is not a local is deleted from this,
        // register 0.
        if (t->kind == SqNodeKind::Ident && findLocal(t->str) >= 0) error("cannot delete a local", n->at);
        int obj;
        int key = allocReg();
        if (t->kind == SqNodeKind::Index) {
            obj = exprAny(t->kids[0].get());
            exprTo(t->kids[1].get(), key);
        } else if (t->kind == SqNodeKind::Member) {
            checkEnumMember(t);
            obj = exprAny(t->kids[0].get());
            emit(OP_LOAD, key, 0, stringConst(t->str));
        } else if (t->kind == SqNodeKind::RootIdent) {
            obj = allocReg();
            emit(OP_LOADROOT, obj, 0, 0);
            emit(OP_LOAD, key, 0, stringConst(t->str));
        } else {
            obj = 0;
            emit(OP_LOAD, key, 0, stringConst(t->str));
        }
        line_ = n->line;
        emit(OP_DELETE, target, obj, key);
        break;
    }
    case SqNodeKind::Table: tableLiteral(n, target); break;
    case SqNodeKind::Array: {
        int t = allocReg();
        // c gives the element count; each element's temporaries are freed after its APPEND.
        emit(OP_NEWARRAY, t, 0, static_cast<int32_t>(n->kids.size()));
        for (const SqNodePtr& e : n->kids) {
            int v = exprAny(e.get());
            emit(OP_APPEND, t, v, 0);
            freeTo(t + 1);
        }
        emit(OP_MOVE, target, t, 1);
        break;
    }
    case SqNodeKind::Function: functionLiteral(n, target); break;
    case SqNodeKind::Class: classLiteral(n, target); break;
    case SqNodeKind::Delegate: {
        int p = exprAny(n->kids[0].get());
        int t = exprAny(n->kids[1].get());
        line_ = n->line;
        emit(OP_DELEGATE, target, p, t);
        break;
    }
    case SqNodeKind::Vargc: emit(OP_VARGC, target, 0, 0); break;
    case SqNodeKind::Vargv: {
        int i = exprAny(n->kids[0].get());
        emit(OP_VARGV, target, i, 0);
        break;
    }
    case SqNodeKind::Comma:
        exprDiscard(n->kids[0].get());
        exprTo(n->kids[1].get(), target);
        break;
    default: error("expression expected", n->at);
    }
    freeTo(top);
}

void SqCodeGen::tableLiteral(const SqNode* n, int target)
{
    int t = allocReg();
    // Members are added in order with NEWSLOT, each key and value freed after use.
    emit(OP_NEWTABLE, t, 0, static_cast<int32_t>(n->members.size()));
    for (const SqClassMember& m : n->members) {
        int k = exprAny(m.key.get());
        int v = exprAny(m.value.get());
        emit(OP_NEWSLOT, t, k, v);
        freeTo(t + 1);
    }
    if (target != t) emit(OP_MOVE, target, t, 1);
}

void SqCodeGen::call(const SqNode* n, int target, bool tail)
{
    const SqNode* callee = n->kids[0].get();
    // A fresh temporary as the target becomes the function's register: the
    // result then replaces the function, with no register left to clear.
    const bool targetIsFreshTemporary = !tail && target >= localTop() && target == fs_->freeReg - 1;
    // Layout: function at base, this at base + 1, arguments from base + 2. Example: g(x) as a
    // statement with freeReg 3 uses base 3, this 4, x in 5, and passes nargs 2.
    int base = targetIsFreshTemporary ? target : allocReg();
    allocReg(); // this
    line_ = n->line;
    int thisCallee = -1; // the function's register of a THISCALL
    SQObjectPtr folded;
    if (callee->kind == SqNodeKind::Member && !constOf(callee, folded)) {
        checkEnumMember(callee);
        int obj = exprAny(callee->kids[0].get());
        line_ = n->line;
        emit(OP_PREPCALLK, base, obj, stringConst(callee->str));
    } else if (callee->kind == SqNodeKind::Index) {
        int obj = exprAny(callee->kids[0].get());
        int key = exprAny(callee->kids[1].get());
        line_ = n->line;
        emit(OP_PREPCALL, base, obj, key);
    } else if (callee->kind == SqNodeKind::RootIdent) {
        // A root-table call puts the root in the this slot and looks the function up in it.
        emit(OP_LOADROOT, base + 1, 0, 0);
        emit(OP_PREPCALLK, base, base + 1, stringConst(callee->str));
    } else if (tail) {
        exprTo(callee, base);
        // A tail call passes the caller's this explicitly in base + 1.
        emit(OP_MOVE, base + 1, 0, 0);
    } else {
        // A plain call passes the caller's this, which THISCALL copies
        // itself; a local function is called straight from its register.
        thisCallee = localCallee(n);
        if (thisCallee < 0) {
            exprTo(callee, base);
            thisCallee = base;
        }
    }
    // Temporaries used to find the function are freed, so arguments start at base + 2.
    freeTo(base + 2);
    for (size_t i = 1; i < n->kids.size(); ++i) {
        int r = allocReg();
        exprTo(n->kids[i].get(), r);
    }
    line_ = n->line;
    // THISCALL packs nargs in the low 8 bits and the function's register above them: two values
    // with the function in register 4 give 2 | 4 << 8 = 1026.
    int nargs = static_cast<int>(n->kids.size()); // this + arguments
    // A call stores its result straight into the target register (-1: none).
    if (thisCallee >= 0) emit(OP_THISCALL, base, nargs | thisCallee << 8, target);
    else emit(tail ? OP_TAILCALL : OP_CALL, base, nargs, tail ? 0 : target);
}

int SqCodeGen::localCallee(const SqNode* n) const
{
    const SqNode* callee = n->kids[0].get();
    if (callee->kind != SqNodeKind::Ident) return -1;
    int r = findLocal(callee->str);
    if (r < 0) return -1;
    // The register is read when the call starts: an argument that assigns
    // the local must not change which function runs.
    for (size_t i = 1; i < n->kids.size(); ++i) {
        // Example: f(f = g) calls through base instead of f's register.
        if (assignsLocal(n->kids[i].get(), callee->str)) return -1;
    }
    return r;
}

bool SqCodeGen::assignsLocal(const SqNode* n, const std::string& name)
{
    if (!n) return false;
    switch (n->kind) {
    case SqNodeKind::Assign: case SqNodeKind::CompoundAssign: case SqNodeKind::PreIncDec:
    case SqNodeKind::PostIncDec: case SqNodeKind::NewSlot:
        // Only an identifier target counts; assigning a member or index of it does not.
        if (n->kids[0]->kind == SqNodeKind::Ident && n->kids[0]->str == name) return true;
        break;
    default: break;
    }
    for (const SqNodePtr& k : n->kids) {
        if (assignsLocal(k.get(), name)) return true;
    }
    return false;
}

int SqCodeGen::keyOf(const SqNode* member, int& keyReg)
{
    // Returns the object register; the key goes into keyReg.
    if (member->kind == SqNodeKind::Member) {
        // A member key is loaded as a string literal, a root name uses the root table as object,
        // and any other node is an index whose key is an expression.
        checkEnumMember(member);
        int obj = exprAny(member->kids[0].get());
        keyReg = allocReg();
        emit(OP_LOAD, keyReg, 0, stringConst(member->str));
        return obj;
    }
    if (member->kind == SqNodeKind::RootIdent) {
        int obj = allocReg();
        emit(OP_LOADROOT, obj, 0, 0);
        keyReg = allocReg();
        emit(OP_LOAD, keyReg, 0, stringConst(member->str));
        return obj;
    }
    int obj = exprAny(member->kids[0].get());
    keyReg = exprAny(member->kids[1].get());
    return obj;
}

void SqCodeGen::assign(const SqNode* n, int target)
{
    const SqNode* lhs = n->kids[0].get();
    const SqNode* rhs = n->kids[1].get();
    int top = fs_->freeReg;
    // Free variables and constants are rejected before any code is emitted.
    if (isReadOnly(lhs)) error("free variables cannot be modified", n->at);
    if (lhs->kind == SqNodeKind::Ident) {
        int r = findLocal(lhs->str);
        if (r >= 0) {
            if (isSafeDirect(rhs)) {
                exprTo(rhs, r);
            } else {
                // Built in a temporary and moved after, so the local keeps its old value while the
                // right side runs.
                int t = allocReg();
                exprTo(rhs, t);
                emit(OP_MOVE, r, t, 0);
            }
            // The assignment's value is the local itself.
            if (target >= 0 && target != r) emit(OP_MOVE, target, r, 0);
            freeTo(top);
            return;
        }
        int v = exprAny(rhs);
        line_ = n->line;
        emit(OP_SETK, v, 0, stringConst(lhs->str));
        if (target >= 0 && target != v) emit(OP_MOVE, target, v, 0);
        freeTo(top);
        return;
    }
    if (lhs->kind == SqNodeKind::Member) {
        checkEnumMember(lhs);
        int obj = exprAny(lhs->kids[0].get());
        int v = exprAny(rhs);
        line_ = n->line;
        int k = stringConst(lhs->str);
        // SETKS keeps the key index in the 16-bit b operand; a larger index loads the key and uses
        // SET.
        if (k > 0xffff) {
            int key = allocReg();
            emit(OP_LOAD, key, 0, k);
            emit(OP_SET, obj, key, v);
        } else {
            emit(OP_SETKS, obj, k, v);
        }
        if (target >= 0 && target != v) emit(OP_MOVE, target, v, 0);
        freeTo(top);
        return;
    }
    int key;
    int obj = keyOf(lhs, key);
    int v = exprAny(rhs);
    line_ = n->line;
    emit(OP_SET, obj, key, v);
    if (target >= 0 && target != v) emit(OP_MOVE, target, v, 0);
    freeTo(top);
}

void SqCodeGen::newSlot(const SqNode* n, int target)
{
    const SqNode* lhs = n->kids[0].get();
    int top = fs_->freeReg;
    int obj;
    int key;
    if (isReadOnly(lhs)) error("free variables cannot be modified", n->at);
    if (lhs->kind == SqNodeKind::Ident) {
        // class <name> may not target a local, nor may <- create a slot in one; a plain name
        // becomes a slot of this, register 0.
        if (n->op == TK_CLASS && lookupLocal(lhs->str))
            error("cannot create a class in a local with the syntax(class <local>)", lhs->at);
        if (findLocal(lhs->str) >= 0) error("can't 'create' a local slot", n->at);
        obj = 0;
        key = allocReg();
        emit(OP_LOAD, key, 0, stringConst(lhs->str));
    } else {
        obj = keyOf(lhs, key);
    }
    int v = exprAny(n->kids[1].get());
    line_ = n->line;
    emit(OP_NEWSLOT, obj, key, v);
    if (target >= 0 && target != v) emit(OP_MOVE, target, v, 0);
    freeTo(top);
}

void SqCodeGen::compoundAssign(const SqNode* n, int target)
{
    const SqNode* lhs = n->kids[0].get();
    SQOpcode op = arithOp(n->op);
    int top = fs_->freeReg;
    if (isReadOnly(lhs)) {
        // A free variable or constant: the result goes to a temporary only.
        int cur = allocReg();
        // The value is computed and returned but never stored.
        exprTo(lhs, cur);
        int v = exprAny(n->kids[1].get());
        line_ = n->line;
        emit(op, cur, cur, v);
        if (target >= 0) emit(OP_MOVE, target, cur, 0);
        freeTo(top);
        return;
    }
    if (lhs->kind == SqNodeKind::Ident) {
        int r = findLocal(lhs->str);
        if (r >= 0) {
            line_ = n->line;
            // A local with a numeric literal on the right updates in place with the K opcode: x +=
            // 1 emits ADDK with x as both target and operand.
            if (!arithWithLiteral(op, r, r, n->kids[1].get())) {
                int v = exprAny(n->kids[1].get());
                line_ = n->line;
                emit(op, r, r, v);
            }
            if (target >= 0 && target != r) emit(OP_MOVE, target, r, 0);
            freeTo(top);
            return;
        }
        int cur = allocReg();
        // A global is read, combined and written back by name.
        emit(OP_GETK, cur, 0, stringConst(lhs->str));
        int v = exprAny(n->kids[1].get());
        line_ = n->line;
        emit(op, cur, cur, v);
        emit(OP_SETK, cur, 0, stringConst(lhs->str));
        if (target >= 0) emit(OP_MOVE, target, cur, 0);
        freeTo(top);
        return;
    }
    int key;
    int obj = keyOf(lhs, key);
    int cur = allocReg();
    // A member or index target: GET into a temporary, combine, SET back.
    emit(OP_GET, cur, obj, key);
    int v = exprAny(n->kids[1].get());
    line_ = n->line;
    emit(op, cur, cur, v);
    emit(OP_SET, obj, key, cur);
    if (target >= 0) emit(OP_MOVE, target, cur, 0);
    freeTo(top);
}

void SqCodeGen::incDec(const SqNode* n, int target, bool post)
{
    const SqNode* lhs = n->kids[0].get();
    int top = fs_->freeReg;
    if (isReadOnly(lhs)) {
        // A free variable or constant: the result goes to a temporary only.
        int cur = allocReg();
        exprTo(lhs, cur);
        int nv = allocReg();
        // The operator token in c selects increment or decrement.
        emit(OP_INC, nv, cur, n->op);
        if (target >= 0) emit(OP_MOVE, target, post ? cur : nv, 0);
        freeTo(top);
        return;
    }
    if (lhs->kind == SqNodeKind::Ident) {
        int r = findLocal(lhs->str);
        if (r >= 0) {
            // For a postfix result the old value is copied before INC changes the register.
            if (post && target >= 0) emit(OP_MOVE, target, r, 0);
            emit(OP_INC, r, r, n->op);
            if (!post && target >= 0 && target != r) emit(OP_MOVE, target, r, 0);
            // Nothing was allocated, so nothing is freed.
            return;
        }
        int cur = allocReg();
        emit(OP_GETK, cur, 0, stringConst(lhs->str));
        int nv = allocReg();
        emit(OP_INC, nv, cur, n->op);
        emit(OP_SETK, nv, 0, stringConst(lhs->str));
        if (target >= 0) emit(OP_MOVE, target, post ? cur : nv, 0);
        freeTo(top);
        return;
    }
    int key;
    int obj = keyOf(lhs, key);
    int cur = allocReg();
    emit(OP_GET, cur, obj, key);
    int nv = allocReg();
    emit(OP_INC, nv, cur, n->op);
    emit(OP_SET, obj, key, nv);
    if (target >= 0) emit(OP_MOVE, target, post ? cur : nv, 0);
    freeTo(top);
}

void SqCodeGen::functionLiteral(const SqNode* n, int target)
{
    const SqFunctionDef& def = *n->func;
    SQFunctionProto* proto = compileFunction(def);
    SQObjectPtr holder(OT_FUNCPROTO, proto);
    // holder now owns the prototype; this drops compileFunction's reference.
    proto->release();
    int idx = static_cast<int>(fs_->proto->functions.size());
    fs_->proto->functions.push_back(holder);
    int first = fs_->freeReg;
    // Free variable values, then default values, fill consecutive registers from first, where
    // OP_CLOSURE reads them.
    for (const SqNodePtr& v : def.outerValues) {
        int r = allocReg();
        exprTo(v.get(), r);
    }
    for (const SqNodePtr& d : def.defaults) {
        int r = allocReg();
        exprTo(d.get(), r);
    }
    line_ = n->line;
    emit(OP_CLOSURE, target, first, idx);
}

void SqCodeGen::classLiteral(const SqNode* n, int target)
{
    int cls = allocReg();
    // kNoReg stands for no base class or no attributes.
    int base = n->kids[0] ? exprAny(n->kids[0].get()) : kNoReg;
    int attrs = n->kids[1] ? exprAny(n->kids[1].get()) : kNoReg;
    line_ = n->line;
    emit(OP_CLASS, cls, base, attrs);
    int afterClass = cls + 1;
    freeTo(afterClass);
    for (const SqClassMember& m : n->members) {
        int key = allocReg();
        int val = allocReg();
        exprTo(m.key.get(), key);
        exprTo(m.value.get(), val);
        int a = m.attributes ? exprAny(m.attributes.get()) : kNoReg;
        line_ = m.value->line;
        // c packs the attribute register (or kNoReg) with 0x10000 for a static member: a static
        // member without attributes gives 0x1ffff.
        emit(OP_NEWMEMBER, cls, key, a | (m.isStatic ? 0x10000 : 0));
        // Each member's key, value and attribute registers are freed before the next.
        freeTo(afterClass);
    }
    if (target != cls) emit(OP_MOVE, target, cls, 1);
}
