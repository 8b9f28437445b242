/*
 * Recursive-descent parser that turns the lexer's tokens into an SqNode tree, one SqFunctionDef
 * per function. parseProgram wraps the whole chunk in a "main" definition. Statements go through
 * parseStatement and readStatement, and expressions descend through assignment, ternary, ten
 * binary levels, unary, postfix and primary. funcStack_ holds the definitions being parsed so that
 * yield can mark the innermost one, and nesting_ counts loops and switches so that break and
 * continue are checked. const and enum are evaluated while parsing into the shared state's
 * constant table and leave only Empty nodes. Every error throws SqCompileError with the lexer's
 * position.
 */
#include "SqParser.h"

#include "SqSharedState.h"
#include "SqTable.h"

#include <utility>

SqParser::SqParser(SQSharedState* ss, SQLEXREADFUNC read, SQUserPointer up) : ss_(ss), lex_(read, up) {}

// Never returns: it throws with the lexer's current position, so callers rely on nothing running
// after a call to it.
void SqParser::error(const std::string& msg) { throw SqCompileError{msg, lex_.readingLine(), lex_.readingColumn()}; }

void SqParser::next()
{
    lex_.next();
    // Every advance checks the lexer, so a malformed token fails as soon as it is read.
    if (lex_.error) error(lex_.errorText);
}

// Consumes the token only when it matches, and reports whether it did.
bool SqParser::accept(int tk)
{
    if (lex_.token != tk) return false;
    next();
    return true;
}

// The four node kinds that name a storage slot; assignment, ++/--, class names and delete build on
// this set.
static bool isAssignable(const SqNode* n)
{
    return n->kind == SqNodeKind::Ident || n->kind == SqNodeKind::Member || n->kind == SqNodeKind::Index ||
           n->kind == SqNodeKind::RootIdent;
}

static std::string tokenName(int tk)
{
    // Single-character tokens are their own character code and are shown quoted, e.g. ')' ; only a
    // few other tokens get names.
    if (tk < 256 && tk > 0) return std::string("'") + static_cast<char>(tk) + "'";
    switch (tk) {
    case TK_IDENTIFIER: return "'IDENTIFIER'";
    case TK_EOF: return "end of file";
    default: return "token";
    }
}

void SqParser::expect(int tk, const char* what)
{
    if (lex_.token != tk) {
        // When a description is given, the error is thrown here, so the generic message is reached
        // only when what is null.
        if (what) error(std::string("expected ") + what);
        error("expected " + tokenName(tk));
    }
    next();
}

std::shared_ptr<SqFunctionDef> SqParser::parseProgram()
{
    auto main = std::make_shared<SqFunctionDef>();
    main->name = "main";
    // The chunk takes only this: more arguments are "wrong number of parameters".
    main->varParams = false;
    // The chunk is on funcStack_ like any function, so a top-level yield marks main as a
    // generator.
    funcStack_.push_back(main.get());
    next();
    auto block = node(SqNodeKind::Block);
    parseStatements(block->kids, false, true);
    // parseStatements stops at '}' or at the end of the source, so a stray '}' at the top level is
    // caught here.
    if (lex_.token != TK_EOF) error("unexpected '}'");
    main->body = std::move(block);
    funcStack_.pop_back();
    return main;
}

void SqParser::parseStatements(std::vector<SqNodePtr>& out, bool inSwitch, bool topLevel)
{
    // After each statement there must be a ';', a line break, a closing '}', the end of the source
    // or, inside a switch, the next case label; statements ending in their own block are exempt.
    while (lex_.token != TK_EOF && lex_.token != '}') {
        if (inSwitch && (lex_.token == TK_CASE || lex_.token == TK_DEFAULT)) break;
        bool quirk = false;
        // quirk is set when the statement ends in a brace that comes from an expression (table,
        // function or class literal), or when it is a const or enum.
        SqNodePtr parsed = parseStatement(quirk);
        const SqNode* s = parsed.get();
        // s stays as a raw pointer after the move so its kind can still be checked; it is null for
        // a lone ';'.
        if (parsed) out.push_back(std::move(parsed));
        if (lex_.token == ';') {
            int semicolonLine = lex_.line;
            next();
            // Only the chunk's own statements refuse more code after "};" on
            // one line; inside any block it compiles.
            if (topLevel && quirk && lex_.line == semicolonLine && lex_.token != '}' && lex_.token != TK_EOF)
                error("end of statement expected (; or lf)");
            continue;
        }
        if (lex_.token == '}' || lex_.token == TK_EOF) continue;
        if (inSwitch && (lex_.token == TK_CASE || lex_.token == TK_DEFAULT)) continue;
        // A brace-ended statement needs a line break after it: "local t = {} x = 1" fails, while
        // "enum E {A} x = 1" passes.
        if (quirk) {
            const bool isEnum = s && s->kind == SqNodeKind::Empty && s->op == TK_ENUM;
            if (!newlineBefore() && !isEnum) error("end of statement expected (; or lf)");
            continue;
        }
        // Blocks and control statements can be followed directly on the same line, e.g. "while (a)
        // {} b = 1".
        if (!s || s->kind == SqNodeKind::Block || s->kind == SqNodeKind::Empty || s->kind == SqNodeKind::While ||
            s->kind == SqNodeKind::For || s->kind == SqNodeKind::Foreach || s->kind == SqNodeKind::Switch ||
            s->kind == SqNodeKind::Try || s->kind == SqNodeKind::If)
            continue;
        // op 1 is set only by parseFunctionStatement and parseClassStatement.
        if (s->kind == SqNodeKind::ExprStmt && s->op == 1) continue; // function / class declaration
        if (!newlineBefore()) error("end of statement expected (; or lf)");
    }
}

bool SqParser::endsWithBrace(const SqNode* e) const
{
    if (!e) return false;
    switch (e->kind) {
    case SqNodeKind::Table:
    case SqNodeKind::Function:
    case SqNodeKind::Class: return true;
    case SqNodeKind::Assign:
    case SqNodeKind::NewSlot:
    case SqNodeKind::CompoundAssign:
    // The last kid is the right-hand side, so "a = b = {}" recurses twice and reaches the Table.
    case SqNodeKind::Delegate: return endsWithBrace(e->kids.back().get());
    default: return false;
    }
}

SqNodePtr SqParser::parseBlock()
{
    auto b = node(SqNodeKind::Block);
    expect('{', "'{'");
    parseStatements(b->kids, false);
    // The end of the source inside a block is where a statement was due.
    if (lex_.token == TK_EOF) error("expression expected");
    expect('}', "'}'");
    return b;
}

SqNodePtr SqParser::parseLoopBody()
{
    // Raises the loop count only for the body, so break and continue are accepted there and
    // nowhere after the loop.
    ++nesting_.loops;
    SqNodePtr body = parseStatementOrEmpty();
    --nesting_.loops;
    return body;
}

// A statement, or an Empty node where there is none (a lone ';').
SqNodePtr SqParser::parseStatementOrEmpty()
{
    bool braceQuirk;
    SqNodePtr statement = parseStatement(braceQuirk);
    // A null result (a lone ';') becomes an Empty node, so loop and try bodies always have a node.
    return statement ? std::move(statement) : node(SqNodeKind::Empty);
}

SqNodePtr SqParser::parseStatement(bool& braceQuirk)
{
    DepthGuard guard(*this);
    SqNodePtr statement = readStatement(braceQuirk);
    if (statement) ended(*statement);
    return statement;
}

SqNodePtr SqParser::readStatement(bool& braceQuirk)
{
    // Reset on every call; only the cases below that set it report a brace-ended statement.
    braceQuirk = false;
    int line = lex_.line;
    switch (lex_.token) {
    // A lone ';' gives no node; the caller consumes the ';' itself.
    case ';': return nullptr;
    case '{': return parseBlock();
    case TK_LOCAL: {
        auto l = parseLocal();
        // Only the last initializer matters, e.g. "local a = 1, f = function() {}".
        if (!l->kids.empty() && endsWithBrace(l->kids.back().get())) braceQuirk = true;
        return l;
    }
    case TK_IF: return parseIf(braceQuirk);
    case TK_WHILE: {
        next();
        auto w = node(SqNodeKind::While, line);
        expect('(', "'('");
        w->kids.push_back(parseExpression());
        expect(')', "')'");
        w->kids.push_back(parseLoopBody());
        return w;
    }
    case TK_DO: {
        next();
        auto d = node(SqNodeKind::DoWhile, line);
        d->kids.push_back(parseLoopBody());
        expect(TK_WHILE, "'while'");
        expect('(', "'('");
        d->kids.push_back(parseExpression());
        expect(')', "')'");
        return d;
    }
    case TK_FOR: return parseFor();
    case TK_FOREACH: return parseForeach();
    case TK_SWITCH: return parseSwitch();
    // Checked as the keyword is read, so the error stands just past it.
    case TK_BREAK:
        if (nesting_.loops == 0 && nesting_.switches == 0) error("'break' has to be in a loop block");
        next();
        return node(SqNodeKind::Break, line);
    case TK_CONTINUE:
        // A switch alone does not allow continue; only the loop count is checked.
        if (nesting_.loops == 0) error("'continue' has to be in a loop block");
        next();
        return node(SqNodeKind::Continue, line);
    case TK_RETURN:
    case TK_YIELD: {
        bool isYield = lex_.token == TK_YIELD;
        // The innermost definition becomes a generator even when the yield has no value.
        if (isYield) funcStack_.back()->isGenerator = true;
        next();
        auto r = node(isYield ? SqNodeKind::Yield : SqNodeKind::Return, line);
        // The value is optional and is left out at ';', '}', the end of the source, a case label
        // or a line break: "return\nx" returns null, and x is a separate statement.
        if (lex_.token != ';' && lex_.token != '}' && lex_.token != TK_EOF && !newlineBefore() &&
            lex_.token != TK_CASE && lex_.token != TK_DEFAULT)
            r->kids.push_back(parseExpression());
        return r;
    }
    case TK_THROW: {
        next();
        auto t = node(SqNodeKind::Throw, line);
        t->kids.push_back(parseExpression());
        return t;
    }
    case TK_TRY: return parseTry();
    case TK_FUNCTION: return parseFunctionStatement();
    case TK_CLASS: return parseClassStatement();
    // Like a statement ending in '}', a const must end its line or take a
    // ';': "const C = 1 + 2" stops after the 1. An enum may have another
    // statement after its '}' on the line, but at the top level no more
    // code after a ';' that follows it.
    case TK_CONST: parseConst(); braceQuirk = true; return node(SqNodeKind::Empty);
    case TK_ENUM: {
        parseEnum();
        braceQuirk = true;
        auto declaration = node(SqNodeKind::Empty);
        // op = TK_ENUM tells parseStatements an enum apart from the Empty node a const leaves.
        declaration->op = TK_ENUM;
        return declaration;
    }
    default: {
        auto s = node(SqNodeKind::ExprStmt, line);
        s->kids.push_back(parseExpression());
        if (endsWithBrace(s->kids[0].get())) braceQuirk = true;
        return s;
    }
    }
}

SqNodePtr SqParser::parseLocal()
{
    auto l = node(SqNodeKind::Local);
    next();
    // "local function" is rejected with the identifier message before the loop begins.
    if (lex_.token == TK_FUNCTION) error("expected 'IDENTIFIER'");
    while (true) {
        if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
        l->names.push_back(lex_.text);
        next();
        // kids stays parallel to names; a name without an initializer gets a null kid.
        if (accept('=')) l->kids.push_back(parseAssignment());
        else l->kids.push_back(nullptr);
        if (!accept(',')) break;
    }
    return l;
}

SqNodePtr SqParser::parseIf(bool& braceQuirk)
{
    auto n = node(SqNodeKind::If);
    next();
    expect('(', "'('");
    n->kids.push_back(parseExpression());
    expect(')', "')'");
    bool q = false;
    // Whether the then-branch is a block is recorded before parsing, since parsing moves past its
    // brace.
    bool thenBlock = lex_.token == '{';
    SqNodePtr thenStat = parseStatement(q);
    if (!thenStat) thenStat = node(SqNodeKind::Empty);
    n->kids.push_back(std::move(thenStat));
    bool lastBlock = thenBlock;
    // A non-block then-branch followed by ';' may still have an else, so the ';' is consumed here
    // to look past it: "if (a) x(); else y();".
    if (lex_.token == ';' && !thenBlock) {
        // lookahead for else after the terminating semicolon
        next();
        if (lex_.token != TK_ELSE) {
            // The semicolon ended the statement; nothing else to do.
            braceQuirk = false;
            return n;
        }
    }
    if (lex_.token == TK_ELSE) {
        next();
        bool elseBlock = lex_.token == '{';
        bool q2 = false;
        SqNodePtr elseStat = parseStatement(q2);
        if (!elseStat) elseStat = node(SqNodeKind::Empty);
        // The if ends in a brace when its else-branch is a block, a brace-ended statement, or a
        // chained if that itself did: in "if (a) {} else if (b) {}" the inner if gets op 1, so the
        // outer one does too.
        lastBlock = elseBlock || q2 || (elseStat->kind == SqNodeKind::If && elseStat->op == 1);
        n->kids.push_back(std::move(elseStat));
    }
    braceQuirk = lastBlock;
    // op keeps the result, so an if used as another if's else-branch passes it on.
    n->op = lastBlock ? 1 : 0;
    return n;
}

SqNodePtr SqParser::parseFor()
{
    auto f = node(SqNodeKind::For);
    next();
    expect('(', "'('");
    // The kids are init, condition, step and body in that order, with null for a missing part; an
    // expression init is wrapped in an ExprStmt.
    if (lex_.token == TK_LOCAL) f->kids.push_back(parseLocal());
    else if (lex_.token != ';') {
        auto s = node(SqNodeKind::ExprStmt);
        s->kids.push_back(parseExpression());
        f->kids.push_back(std::move(s));
    } else f->kids.push_back(nullptr);
    expect(';', "';'");
    f->kids.push_back(lex_.token != ';' ? parseExpression() : nullptr);
    expect(';', "';'");
    f->kids.push_back(lex_.token != ')' ? parseExpression() : nullptr);
    expect(')', "')'");
    f->kids.push_back(parseLoopBody());
    return f;
}

SqNodePtr SqParser::parseForeach()
{
    auto f = node(SqNodeKind::Foreach);
    next();
    expect('(', "'('");
    if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
    std::string first = lex_.text;
    next();
    if (accept(',')) {
        if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
        // names always holds two entries, key then value; "foreach (v in a)" gives an empty key
        // name and "v".
        f->names = std::vector<std::string>{first, lex_.text};
        next();
    } else {
        f->names = std::vector<std::string>{std::string(), first};
    }
    expect(TK_IN, "'in'");
    f->kids.push_back(parseExpression());
    expect(')', "')'");
    f->kids.push_back(parseLoopBody());
    return f;
}

SqNodePtr SqParser::parseSwitch()
{
    auto s = node(SqNodeKind::Switch);
    next();
    expect('(', "'('");
    s->kids.push_back(parseExpression());
    expect(')', "')'");
    expect('{', "'{'");
    // kids after the first: pairs (case expression or null for default,
    // block). The default is the last case: the switch must end after it.
    bool hadDefault = false;
    // The loop stops after default, so a case written after default fails at the closing '}'
    // expect.
    while (!hadDefault && (lex_.token == TK_CASE || lex_.token == TK_DEFAULT)) {
        SqNodePtr label;
        if (accept(TK_CASE)) {
            label = parseExpression();
        } else {
            next();
            hadDefault = true;
        }
        expect(':', "':'");
        auto body = node(SqNodeKind::Block);
        // Raises the switch count so break is accepted in the case bodies; parseStatements with
        // inSwitch stops at the next label.
        ++nesting_.switches;
        parseStatements(body->kids, true);
        --nesting_.switches;
        s->kids.push_back(std::move(label));
        s->kids.push_back(std::move(body));
    }
    expect('}', "'}'");
    return s;
}

SqNodePtr SqParser::parseTry()
{
    auto t = node(SqNodeKind::Try);
    next();
    // Both the try body and the catch body may be any single statement; names holds the catch
    // variable.
    t->kids.push_back(parseStatementOrEmpty());
    expect(TK_CATCH, "'catch'");
    expect('(', "'('");
    if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
    t->names.push_back(lex_.text);
    next();
    expect(')', "')'");
    t->kids.push_back(parseStatementOrEmpty());
    return t;
}

SqNodePtr SqParser::parseFunctionStatement()
{
    int line = lex_.line;
    next();
    if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
    // function a::b::c() -> a.b.c <- function
    SqNodePtr target = node(SqNodeKind::Ident, line);
    target->str = lex_.text;
    std::string name = lex_.text;
    next();
    while (accept(TK_DOUBLE_COLON)) {
        if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
        auto m = node(SqNodeKind::Member, line);
        m->kids.push_back(std::move(target));
        m->str = lex_.text;
        name = lex_.text;
        target = std::move(m);
        next();
    }
    auto fn = node(SqNodeKind::Function, line);
    fn->func = parseFunctionRest(name);
    auto ns = node(SqNodeKind::NewSlot, line);
    ns->kids.push_back(std::move(target));
    ns->kids.push_back(std::move(fn));
    auto s = node(SqNodeKind::ExprStmt, line);
    // op 1 exempts the declaration from the line-break rule in parseStatements.
    s->op = 1;
    s->kids.push_back(std::move(ns));
    return s;
}

std::shared_ptr<SqFunctionDef> SqParser::parseFunctionRest(const std::string& name)
{
    auto f = std::make_shared<SqFunctionDef>();
    f->name = name;
    f->line = lex_.line;
    expect('(', "'('");
    while (lex_.token != ')') {
        if (lex_.token == TK_VARPARAMS) {
            // A '...' must be the last parameter and cannot follow a parameter with a default.
            if (!f->defaults.empty()) error("function with default parameters cannot have variable number of parameters");
            f->varParams = true;
            next();
            if (lex_.token != ')') error("expected ')'");
            break;
        }
        if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
        f->params.push_back(lex_.text);
        next();
        // Default values belong to the last parameters; the creating
        // function evaluates them when it makes the function value.
        if (accept('=')) {
            f->defaults.push_back(parseTernary());
        } else if (!f->defaults.empty()) {
            error("expected '='");
        }
        if (lex_.token == ')') break;
        expect(',', "')' or ','");
    }
    next();
    // An optional ":(x, y)" list names outer values; each is kept as an Ident node beside its
    // name.
    if (accept(':')) {
        expect('(', "'('");
        while (lex_.token != ')') {
            if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
            auto v = node(SqNodeKind::Ident);
            v->str = lex_.text;
            f->outerNames.push_back(lex_.text);
            f->outerValues.push_back(std::move(v));
            next();
            if (lex_.token == ')') break;
            expect(',', "')' or ','");
        }
        next();
    }
    f->at = here();
    funcStack_.push_back(f.get());
    // break and continue do not reach out of a function body.
    Nesting outerNesting = std::exchange(nesting_, Nesting{});
    bool q;
    auto body = node(SqNodeKind::Block);
    // The body is either a block or a single statement wrapped in a Block.
    if (lex_.token == '{') {
        body = parseBlock();
    } else {
        SqNodePtr s = parseStatement(q);
        if (s) body->kids.push_back(std::move(s));
    }
    f->body = std::move(body);
    // Restores the enclosing function's loop and switch counts once the body is done.
    nesting_ = outerNesting;
    funcStack_.pop_back();
    return f;
}

SqNodePtr SqParser::parseClassStatement()
{
    int line = lex_.line;
    next();
    // class a.b.c extends base { }
    if (lex_.token == TK_EXTENDS) error("expression expected"); // the name is missing
    SqNodePtr target = parseClassName(line);
    SqNodePtr base;
    // The base is a primary with postfix operators, so "extends a.b" or "extends f()" works but a
    // binary expression does not.
    if (accept(TK_EXTENDS)) base = parsePostfix(parsePrimary());
    SqNodePtr attrs;
    if (lex_.token == TK_ATTR_OPEN) attrs = parseAttributes();
    SqNodePtr cls = parseClassBody(std::move(base), std::move(attrs), line);
    auto ns = node(SqNodeKind::NewSlot, line);
    // op = TK_CLASS marks this NewSlot as a class declaration.
    ns->op = TK_CLASS;
    ns->kids.push_back(std::move(target));
    ns->kids.push_back(std::move(cls));
    auto s = node(SqNodeKind::ExprStmt, line);
    s->op = 1;
    s->kids.push_back(std::move(ns));
    return s;
}

// The slot a class statement creates: a name, a.b.c or a::b, or any
// expression that names a slot. Its place, just past the name, is where the
// code generator refuses a local.
SqNodePtr SqParser::parseClassName(int line)
{
    // A name that does not start with an identifier, e.g. "::A" or "a[b]", is parsed as an
    // expression and must be assignable.
    if (lex_.token != TK_IDENTIFIER) {
        SqNodePtr target = parsePostfix(parsePrimary());
        if (!isAssignable(target.get())) error("invalid class name");
        return target;
    }
    SqNodePtr target = node(SqNodeKind::Ident, line);
    target->str = lex_.text;
    next();
    // '.' and '::' both build Member nodes: "class a.b::c" becomes Member(Member(Ident a, b), c).
    while (lex_.token == '.' || lex_.token == TK_DOUBLE_COLON) {
        next();
        if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
        auto m = node(SqNodeKind::Member, line);
        m->kids.push_back(std::move(target));
        m->str = lex_.text;
        target = std::move(m);
        next();
    }
    ended(*target);
    return target;
}

SqNodePtr SqParser::parseIdentifierKey()
{
    // IDENTIFIER as a member's string key
    if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
    auto key = node(SqNodeKind::String);
    key->str = lex_.text;
    next();
    return key;
}

void SqParser::parseNamedFunctionMember(SqClassMember& m)
{
    // IDENTIFIER '(' params ')' body, after 'function'
    m.key = parseIdentifierKey();
    // The member's key string is also the function's name.
    std::string name = m.key->str;
    m.value = node(SqNodeKind::Function);
    m.value->func = parseFunctionRest(name);
}

SqNodePtr SqParser::parseAttributes()
{
    // '</' slots '/>' : a table constructor with different brackets
    auto t = node(SqNodeKind::Table);
    next();
    while (lex_.token != TK_ATTR_CLOSE) {
        SqClassMember m;
        if (accept('[')) {
            m.key = parseExpression();
            expect(']', "']'");
        } else {
            m.key = parseIdentifierKey();
        }
        expect('=', "'='");
        m.value = parseTernary();
        t->members.push_back(std::move(m));
        // Commas between attribute entries are optional.
        accept(',');
    }
    next();
    ended(*t);
    return t;
}

SqNodePtr SqParser::parseClassBody(SqNodePtr base, SqNodePtr attrs, int line)
{
    auto c = node(SqNodeKind::Class, line);
    // kids[0] is the base and kids[1] the attributes; either may be null.
    c->kids.push_back(std::move(base));
    c->kids.push_back(std::move(attrs));
    expect('{', "'{'");
    while (lex_.token != '}') {
        // Gives the missing '}' message at the end of the source instead of an identifier error.
        if (lex_.token == TK_EOF) error("expected '}'");
        SqClassMember m;
        if (lex_.token == TK_ATTR_OPEN) m.attributes = parseAttributes();
        // static and attributes may precede any member form.
        if (accept(TK_STATIC)) m.isStatic = true;
        if (lex_.token == TK_FUNCTION) {
            next();
            parseNamedFunctionMember(m);
        } else if (lex_.token == TK_CONSTRUCTOR) {
            m.key = node(SqNodeKind::String);
            m.key->str = "constructor";
            next();
            m.value = node(SqNodeKind::Function);
            m.value->func = parseFunctionRest("constructor");
        } else if (accept('[')) {
            m.key = parseExpression();
            expect(']', "']'");
            expect('=', "'='");
            m.value = parseTernary();
        } else {
            m.key = parseIdentifierKey();
            expect('=', "'='");
            m.value = parseTernary();
        }
        c->members.push_back(std::move(m));
        // An optional ';' may end each member.
        accept(';');
    }
    next();
    ended(*c);
    return c;
}

SQObjectPtr SqParser::parseScalarLiteral()
{
    // A leading '-' is taken only before a number: "-5" works, while "-\"s\"" fails with the
    // integer/float message.
    bool negative = accept('-');
    SQObjectPtr v;
    // wrapNeg wraps, so negating the smallest 32-bit integer gives that same value.
    if (lex_.token == TK_INTEGER) v = SQObjectPtr(negative ? wrapNeg(lex_.intValue) : lex_.intValue);
    else if (lex_.token == TK_FLOAT) v = SQObjectPtr(negative ? -lex_.floatValue : lex_.floatValue);
    else if (negative) error("scalar expected : integer,float");
    else if (lex_.token == TK_STRING_LITERAL) v = ss_->strObj(lex_.text.data(), static_cast<SQInteger>(lex_.text.size()));
    else error("scalar expected : integer,float or string");
    next();
    return v;
}

void SqParser::parseConst()
{
    next();
    if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
    SQObjectPtr name = ss_->strObj(lex_.text.data(), static_cast<SQInteger>(lex_.text.size()));
    next();
    expect('=', "'='");
    SQObjectPtr v = parseScalarLiteral();
    // The constant goes into the shared state's constant table during parsing rather than into the
    // tree.
    ss_->constTable._unVal.pTable->newSlot(name, v);
}

void SqParser::parseEnum()
{
    next();
    if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
    SQObjectPtr name = ss_->strObj(lex_.text.data(), static_cast<SQInteger>(lex_.text.size()));
    next();
    expect('{', "'{'");
    SQTable* t = SQTable::create(ss_);
    SQObjectPtr table(OT_TABLE, t);
    // Counts only members without a value: "enum E { A, B = 10, C }" gives A = 0, B = 10, C = 1.
    SQInteger position = 0;
    while (lex_.token != '}') {
        if (lex_.token != TK_IDENTIFIER) error("expected 'IDENTIFIER'");
        SQObjectPtr key = ss_->strObj(lex_.text.data(), static_cast<SQInteger>(lex_.text.size()));
        next();
        // The implicit counter counts only the members without a value.
        SQObjectPtr value;
        if (accept('=')) value = parseScalarLiteral();
        else value = SQObjectPtr(position++);
        t->newSlot(key, value);
        // Commas between members are optional.
        accept(',');
    }
    next();
    ss_->constTable._unVal.pTable->newSlot(name, table);
}

SqNodePtr SqParser::parseExpression()
{
    SqNodePtr e = parseAssignment();
    // The comma groups to the left: "a, b, c" becomes Comma(Comma(a, b), c).
    while (lex_.token == ',') {
        int line = lex_.line;
        next();
        auto c = node(SqNodeKind::Comma, line);
        c->kids.push_back(std::move(e));
        c->kids.push_back(parseAssignment());
        ended(*c);
        e = std::move(c);
    }
    return e;
}

SqNodePtr SqParser::parseAssignment()
{
    DepthGuard guard(*this);
    SqNodePtr lhs = parseTernary();
    int tk = lex_.token;
    int line = lex_.line;
    switch (tk) {
    case '=':
    case TK_NEWSLOT:
    case TK_PLUSEQ:
    case TK_MINUSEQ:
    case TK_MULEQ:
    case TK_DIVEQ:
    case TK_MODEQ: {
        // For =, <- and += a parent target gets its own message; the other compound operators
        // reach the isAssignable check, which rejects it too.
        if (lhs->kind == SqNodeKind::Parent && (tk == '=' || tk == TK_NEWSLOT || tk == TK_PLUSEQ))
            error("parent cannot be set");
        if (!isAssignable(lhs.get())) error("can't assign expression");
        next();
        // The right side recurses, so "a = b = c" groups as a = (b = c).
        SqNodePtr rhs = parseAssignment();
        SqNodeKind k = tk == '=' ? SqNodeKind::Assign : tk == TK_NEWSLOT ? SqNodeKind::NewSlot : SqNodeKind::CompoundAssign;
        auto a = node(k, line);
        a->op = tk == TK_PLUSEQ ? '+' : tk == TK_MINUSEQ ? '-' : tk == TK_MULEQ ? '*' : tk == TK_DIVEQ ? '/' : '%';
        a->kids.push_back(std::move(lhs));
        a->kids.push_back(std::move(rhs));
        return a;
    }
    default: return lhs;
    }
}

SqNodePtr SqParser::parseTernary()
{
    SqNodePtr cond = parseBinary(0);
    if (lex_.token != '?') return cond;
    int line = lex_.line;
    next();
    auto t = node(SqNodeKind::Ternary, line);
    t->kids.push_back(std::move(cond));
    // Both branches are parsed as assignments, so "c ? a = 1 : b = 2" is accepted.
    t->kids.push_back(parseAssignment());
    expect(':', "':'");
    t->kids.push_back(parseAssignment());
    ended(*t);
    return t;
}

// Binary precedence levels, lowest first.
static int binaryLevel(int tk)
{
    switch (tk) {
    case TK_OR: return 0;
    // in shares level 1 with &&, binding tighter than || and looser than |.
    case TK_AND: case TK_IN: return 1;
    case '|': return 2;
    case '^': return 3;
    case '&': return 4;
    case TK_EQ: case TK_NE: return 5;
    case '<': case TK_LE: case '>': case TK_GE: case TK_INSTANCEOF: return 6;
    case TK_SHIFTL: case TK_SHIFTR: case TK_USHIFTR: return 7;
    case '+': case '-': return 8;
    case '*': case '/': case '%': return 9;
    default: return -1;
    }
}

SqNodePtr SqParser::parseBinary(int level)
{
    // Each level parses the next one up for its operands and folds to the left: "a - b - c" at
    // level 8 gives Binary(-, Binary(-, a, b), c).
    if (level > 9) return parseUnary();
    SqNodePtr lhs = parseBinary(level + 1);
    int chain = 0;
    while (binaryLevel(lex_.token) == level) {
        // More than 1000 operators of one level in a row is refused.
        if (++chain > 1000) error("expression too long");
        int tk = lex_.token;
        int line = lex_.line;
        next();
        SqNodePtr rhs = parseBinary(level + 1);
        // || and && get their own node kinds; every other operator is a Binary node with op set to
        // its token.
        SqNodeKind k = tk == TK_OR ? SqNodeKind::Or : tk == TK_AND ? SqNodeKind::And : SqNodeKind::Binary;
        auto b = node(k, line);
        b->op = tk;
        b->kids.push_back(std::move(lhs));
        b->kids.push_back(std::move(rhs));
        lhs = std::move(b);
    }
    return lhs;
}

SqNodePtr SqParser::parseUnary()
{
    DepthGuard guard(*this);
    int line = lex_.line;
    switch (lex_.token) {
    case '-':
    case '!':
    case '~': {
        int tk = lex_.token;
        next();
        SqNodePtr e = parseUnary();
        // Negated number literals fold into the literal: "-5" is one Integer node holding -5, and
        // so is "-(5)", since parentheses add no node.
        if (tk == '-' && e->kind == SqNodeKind::Integer) {
            e->ival = wrapNeg(e->ival);
            return e;
        }
        if (tk == '-' && e->kind == SqNodeKind::Float) {
            e->fval = -e->fval;
            return e;
        }
        auto u = node(SqNodeKind::Unary, line);
        u->op = tk;
        u->kids.push_back(std::move(e));
        return u;
    }
    case TK_TYPEOF:
    case TK_CLONE:
    case TK_RESUME: {
        int tk = lex_.token;
        next();
        SqNodePtr operand = parseUnary();
        auto u = node(tk == TK_TYPEOF ? SqNodeKind::Typeof : tk == TK_CLONE ? SqNodeKind::Clone : SqNodeKind::Resume,
                      line);
        u->kids.push_back(std::move(operand));
        return u;
    }
    case TK_DELETE: {
        next();
        SqNodePtr target = parseUnary();
        // "delete this" gets its own message; other targets must name a member, index or variable.
        if (target->kind == SqNodeKind::This) error("cannot delete a local");
        if (target->kind != SqNodeKind::Member && target->kind != SqNodeKind::Index && target->kind != SqNodeKind::RootIdent &&
            target->kind != SqNodeKind::Ident)
            error("can't delete an expression");
        auto d = node(SqNodeKind::Delete, line);
        d->kids.push_back(std::move(target));
        return d;
    }
    case TK_PLUSPLUS:
    case TK_MINUSMINUS: {
        int delta = lex_.token == TK_PLUSPLUS ? 1 : -1;
        next();
        SqNodePtr target = parseUnary();
        if (!isAssignable(target.get())) error("can't '++' or '--' an expression");
        auto u = node(SqNodeKind::PreIncDec, line);
        u->op = delta;
        u->kids.push_back(std::move(target));
        return u;
    }
    default: return parsePostfix(parsePrimary());
    }
}

SqNodePtr SqParser::parsePostfix(SqNodePtr e)
{
    int chain = 0;
    while (true) {
        if (++chain > 1000) error("expression too long");
        int line = lex_.line;
        switch (lex_.token) {
        case '.': {
            next();
            // ".parent" builds a Parent node, which assignment refuses as a target.
            if (lex_.token == TK_PARENT) {
                next();
                auto p = node(SqNodeKind::Parent, line);
                p->kids.push_back(std::move(e));
                e = std::move(p);
                break;
            }
            if (lex_.token != TK_IDENTIFIER && lex_.token != TK_CONSTRUCTOR) error("expected 'IDENTIFIER'");
            auto m = node(SqNodeKind::Member, line);
            // After '.', the constructor keyword is accepted as a member name.
            m->str = lex_.token == TK_CONSTRUCTOR ? "constructor" : lex_.text;
            m->kids.push_back(std::move(e));
            next();
            ended(*m);
            e = std::move(m);
            break;
        }
        case '[': {
            // An index may not start a line: it would read as a new slot or
            // statement, which needs a separator first.
            if (newlineBefore()) error("cannot brake deref/or comma needed after [exp]=exp slot declaration");
            next();
            auto i = node(SqNodeKind::Index, line);
            i->kids.push_back(std::move(e));
            i->kids.push_back(parseExpression());
            expect(']', "']'");
            ended(*i);
            e = std::move(i);
            break;
        }
        case '(': {
            // Still a call when '(' starts a new line. The commas between
            // arguments may be left out, as in an array literal.
            next();
            auto c = node(SqNodeKind::Call, line);
            c->kids.push_back(std::move(e));
            // Arguments are read until ')'; the commas between them are optional.
            while (lex_.token != ')') {
                c->kids.push_back(parseAssignment());
                accept(',');
            }
            next();
            ended(*c);
            e = std::move(c);
            break;
        }
        case TK_PLUSPLUS:
        case TK_MINUSMINUS: {
            // A ++ or -- that starts a line is not postfix: in "a\n++b" the expression ends at a
            // and the next statement increments b.
            if (newlineBefore()) return e;
            if (!isAssignable(e.get())) error("can't '++' or '--' an expression");
            auto p = node(SqNodeKind::PostIncDec, line);
            p->op = lex_.token == TK_PLUSPLUS ? 1 : -1;
            p->kids.push_back(std::move(e));
            next();
            ended(*p);
            // Nothing continues an increment: "a++ ++" is two statements.
            return p;
        }
        default: return e;
        }
    }
}

SqNodePtr SqParser::parsePrimary()
{
    int line = lex_.line;
    switch (lex_.token) {
    case TK_INTEGER: {
        auto n = node(SqNodeKind::Integer);
        n->ival = lex_.intValue;
        next();
        ended(*n);
        return n;
    }
    case TK_FLOAT: {
        auto n = node(SqNodeKind::Float);
        n->fval = lex_.floatValue;
        next();
        ended(*n);
        return n;
    }
    case TK_STRING_LITERAL: {
        auto n = node(SqNodeKind::String);
        n->str = lex_.text;
        next();
        ended(*n);
        return n;
    }
    // These nodes take the line captured before the token was consumed.
    case TK_NULL: next(); return node(SqNodeKind::Null, line);
    case TK_TRUE: next(); return node(SqNodeKind::True, line);
    case TK_FALSE: next(); return node(SqNodeKind::False, line);
    case TK_THIS: next(); return node(SqNodeKind::This, line);
    case TK_VARGC: next(); return node(SqNodeKind::Vargc, line);
    case TK_VARGV: {
        next();
        auto v = node(SqNodeKind::Vargv, line);
        expect('[', "'['");
        v->kids.push_back(parseExpression());
        expect(']', "']'");
        ended(*v);
        return v;
    }
    case TK_IDENTIFIER:
    case TK_CONSTRUCTOR: {
        auto n = node(SqNodeKind::Ident);
        n->str = lex_.token == TK_CONSTRUCTOR ? "constructor" : lex_.text;
        next();
        ended(*n);
        return n;
    }
    case TK_DOUBLE_COLON: {
        next();
        if (lex_.token != TK_IDENTIFIER && lex_.token != TK_CONSTRUCTOR) error("expected 'IDENTIFIER'");
        auto n = node(SqNodeKind::RootIdent, line);
        n->str = lex_.token == TK_CONSTRUCTOR ? "constructor" : lex_.text;
        next();
        ended(*n);
        return n;
    }
    // Parentheses add no node, so "(a) = 1" is still assignable.
    case '(': {
        next();
        SqNodePtr e = parseExpression();
        expect(')', "')'");
        return e;
    }
    case '{': return parseTable();
    case '[': return parseArray();
    case TK_FUNCTION: {
        next();
        auto f = node(SqNodeKind::Function, line);
        f->func = parseFunctionRest("");
        ended(*f);
        return f;
    }
    case TK_CLASS: {
        next();
        SqNodePtr base;
        if (accept(TK_EXTENDS)) base = parsePostfix(parsePrimary());
        SqNodePtr attrs;
        if (lex_.token == TK_ATTR_OPEN) attrs = parseAttributes();
        // A class expression parses like a class statement without the name and without the slot.
        return parseClassBody(std::move(base), std::move(attrs), line);
    }
    case TK_DELEGATE: {
        next();
        auto d = node(SqNodeKind::Delegate, line);
        // The delegate is parsed at binary level, below the ternary, so the ':' is left for the
        // separator rather than taken as a ternary's else.
        d->kids.push_back(parseBinary(0));
        expect(':', "':'");
        d->kids.push_back(parseAssignment());
        ended(*d);
        return d;
    }
    // Both cases throw the same error, so nothing falls out of the switch.
    case TK_EOF: error("expression expected");
    default: error("expression expected");
    }
}

SqNodePtr SqParser::parseTable()
{
    auto t = node(SqNodeKind::Table);
    next();
    while (lex_.token != '}') {
        SqClassMember m;
        // A table member is "function name(...)", "[expr] = value" or "name = value"; unlike class
        // members, values here are full assignments.
        if (lex_.token == TK_FUNCTION) {
            next();
            parseNamedFunctionMember(m);
        } else if (accept('[')) {
            m.key = parseExpression();
            expect(']', "']'");
            expect('=', "'='");
            m.value = parseAssignment();
        } else {
            if (lex_.token != TK_IDENTIFIER && lex_.token != TK_CONSTRUCTOR) error("expected 'IDENTIFIER'");
            m.key = node(SqNodeKind::String);
            m.key->str = lex_.token == TK_CONSTRUCTOR ? "constructor" : lex_.text;
            next();
            expect('=', "'='");
            m.value = parseAssignment();
        }
        t->members.push_back(std::move(m));
        // Commas between table members are optional.
        accept(',');
    }
    next();
    ended(*t);
    return t;
}

SqNodePtr SqParser::parseArray()
{
    auto a = node(SqNodeKind::Array);
    next();
    // Commas between elements are optional: "[1 2 3]" gives three elements.
    while (lex_.token != ']') {
        a->kids.push_back(parseAssignment());
        accept(',');
    }
    next();
    ended(*a);
    return a;
}
