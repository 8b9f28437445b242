// Tokenizer of the script language.
#pragma once

#include <Squirrel/squirrel.h>

#include <string>

enum SQToken {
    TK_EOF = 0,
    // single characters use their own code (< 256)
    TK_IDENTIFIER = 256, TK_STRING_LITERAL, TK_INTEGER, TK_FLOAT,
    TK_EQ, TK_NE, TK_LE, TK_GE, TK_AND, TK_OR, TK_NEWSLOT, TK_PLUSEQ, TK_MINUSEQ, TK_MULEQ, TK_DIVEQ, TK_MODEQ,
    TK_PLUSPLUS, TK_MINUSMINUS, TK_SHIFTL, TK_SHIFTR, TK_USHIFTR, TK_DOUBLE_COLON, TK_VARPARAMS,
    TK_ATTR_OPEN, TK_ATTR_CLOSE,
    // keywords
    TK_BREAK, TK_CASE, TK_CATCH, TK_CLASS, TK_CLONE, TK_CONTINUE, TK_CONST, TK_DEFAULT, TK_DELEGATE, TK_DELETE,
    TK_ELSE, TK_ENUM, TK_EXTENDS, TK_FOR, TK_FOREACH, TK_FUNCTION, TK_IF, TK_IN, TK_LOCAL, TK_NULL, TK_RESUME,
    TK_RETURN, TK_SWITCH, TK_THIS, TK_THROW, TK_TRY, TK_TYPEOF, TK_WHILE, TK_PARENT, TK_YIELD, TK_CONSTRUCTOR,
    TK_VARGC, TK_VARGV, TK_INSTANCEOF, TK_TRUE, TK_FALSE, TK_STATIC, TK_DO,
};

class SQLexer {
public:
    SQLexer(SQLEXREADFUNC read, SQUserPointer up);
    int next();
    int token = TK_EOF;
    std::string text;     // identifier or string literal
    SQInteger intValue = 0;
    SQFloat floatValue = 0;
    int line = 1;         // line of the current token
    int column = 1;
    int prevLine = 1;     // line where the previous token ended
    bool error = false;
    std::string errorText;
    // Where the lexer is reading: the position a compile error reports.
    int readingLine() const { return curLine_; }
    int readingColumn() const { return curColumn_; }

private:
    void advance();
    void fail(const char* msg);
    int readString(int delimiter, bool verbatim);
    int readNumber();
    int readIdentifier();
    SQLEXREADFUNC read_;
    SQUserPointer up_;
    int current_ = 0;
    int curLine_ = 1;
    int curColumn_ = 0;
};
