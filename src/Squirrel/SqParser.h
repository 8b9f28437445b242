// Recursive-descent parser: source text to syntax tree.
#pragma once

#include "SqAst.h"
#include "SqLexer.h"
#include "SqObject.h"

#include <stdexcept>

struct SQSharedState;

struct SqCompileError {
    std::string message;
    int line;
    int column;
};

class SqParser {
public:
    SqParser(SQSharedState* ss, SQLEXREADFUNC read, SQUserPointer up);
    // Parses a whole program; throws SqCompileError.
    std::shared_ptr<SqFunctionDef> parseProgram();
    // Values of const and enum declarations met so far, referenced by ConstValue nodes.
    std::vector<SQObjectPtr> constPool;

private:
    [[noreturn]] void error(const std::string& msg);
    void next();
    void expect(int tk, const char* what);
    bool accept(int tk);
    bool newlineBefore() const { return lex_.line > lex_.prevLine; }
    // Where the lexer stands: the place a compile error found now reports.
    SqSourcePos here() const { return {lex_.readingLine(), lex_.readingColumn()}; }
    // A node made once its construct is read carries the right place; one
    // made before its parts are read is marked with ended() after them.
    SqNodePtr node(SqNodeKind k) { return node(k, lex_.line); }
    SqNodePtr node(SqNodeKind k, int line) { return std::make_unique<SqNode>(k, line, here()); }
    void ended(SqNode& n) const { n.at = here(); }

    SqNodePtr parseBlock();
    void parseStatements(std::vector<SqNodePtr>& out, bool inSwitch, bool topLevel = false);
    SqNodePtr parseStatement(bool& braceQuirk);
    SqNodePtr readStatement(bool& braceQuirk);
    SqNodePtr parseStatementOrEmpty();
    SqNodePtr parseLoopBody();
    SqNodePtr parseLocal();
    SqNodePtr parseIf(bool& braceQuirk);
    SqNodePtr parseFor();
    SqNodePtr parseForeach();
    SqNodePtr parseSwitch();
    SqNodePtr parseTry();
    SqNodePtr parseFunctionStatement();
    SqNodePtr parseClassStatement();
    SqNodePtr parseClassName(int line);
    void parseConst();
    void parseEnum();
    SQObjectPtr parseScalarLiteral();

    SqNodePtr parseExpression(); // with comma
    SqNodePtr parseAssignment();
    SqNodePtr parseTernary();
    SqNodePtr parseBinary(int level);
    SqNodePtr parseUnary();
    SqNodePtr parsePostfix(SqNodePtr e);
    SqNodePtr parsePrimary();
    SqNodePtr parseTable();
    SqNodePtr parseArray();
    SqNodePtr parseClassBody(SqNodePtr base, SqNodePtr attrs, int line);
    SqNodePtr parseAttributes();
    SqNodePtr parseIdentifierKey();
    void parseNamedFunctionMember(SqClassMember& m);
    std::shared_ptr<SqFunctionDef> parseFunctionRest(const std::string& name);
    bool endsWithBrace(const SqNode* e) const;

    SQSharedState* ss_;
    SQLexer lex_;
    std::vector<SqFunctionDef*> funcStack_;
    // Loops and switches around the statement being read, within its
    // function: what break and continue may leave.
    struct Nesting {
        int loops = 0;
        int switches = 0;
    };
    Nesting nesting_;
    int depth_ = 0;
    struct DepthGuard {
        SqParser& p;
        explicit DepthGuard(SqParser& parser) : p(parser)
        {
            if (++p.depth_ > 200) p.error("script nesting too deep");
        }
        ~DepthGuard() { --p.depth_; }
    };
};
