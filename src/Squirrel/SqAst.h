// Syntax tree produced by the parser and consumed by the code generator.
#pragma once

#include <Squirrel/squirrel.h>

#include <memory>
#include <string>
#include <vector>

struct SqNode;
using SqNodePtr = std::unique_ptr<SqNode>;

enum class SqNodeKind {
    // expressions
    Integer, Float, String, Null, True, False, Ident, This, RootIdent, Member, Index, Call, Binary, And, Or,
    Unary, Ternary, Assign, NewSlot, CompoundAssign, PreIncDec, PostIncDec, Delete, Table, Array, Function,
    Class, Delegate, Clone, Typeof, Resume, Vargc, Vargv, Parent, Comma, ConstValue,
    // statements
    Block, ExprStmt, Local, If, While, DoWhile, For, Foreach, Switch, Break, Continue, Return, Yield, Throw,
    Try, Empty
};

// A place in the source as the lexer reports it (see SQLexer::readingLine).
struct SqSourcePos {
    int line = 0;
    int column = 0;
};

struct SqFunctionDef;
struct SqClassMember {
    SqNodePtr key;
    SqNodePtr value;
    SqNodePtr attributes; // table expression or null
    bool isStatic = false;
};

struct SqNode {
    SqNodeKind kind;
    int line = 0;
    // operator token for Binary / Unary / CompoundAssign, +1/-1 for inc/dec;
    // TK_CLASS on the NewSlot of a class statement, TK_ENUM on the Empty
    // node an enum declaration leaves
    int op = 0;
    std::string str;        // identifier, member name, string literal
    SQInteger ival = 0;
    SQFloat fval = 0;
    std::vector<SqNodePtr> kids;
    std::vector<std::string> names; // local names, foreach key/value names, catch name
    std::shared_ptr<SqFunctionDef> func;
    std::vector<SqClassMember> members; // class body; for tables: key/value pairs
    size_t constIndex = 0;              // ConstValue: index into the compiler's constant pool
    // Where the lexer stood once the parser had read the construct (the
    // token after it is the current one): a compile error the code generator
    // finds in the construct reports this place, as a compiler that reads and
    // generates in one pass would.
    SqSourcePos at;
    SqNode(SqNodeKind k, int l, SqSourcePos p) : kind(k), line(l), at(p) {}
};

struct SqFunctionDef {
    std::string name;
    std::vector<std::string> params;       // without 'this'
    std::vector<SqNodePtr> defaults;        // default values of the last params
    std::vector<std::string> outerNames;    // free variables
    std::vector<SqNodePtr> outerValues;     // expressions giving their values
    bool varParams = false;
    bool isGenerator = false;
    SqNodePtr body; // Block
    int line = 0;
    SqSourcePos at; // just past the parameter and free variable lists
};
