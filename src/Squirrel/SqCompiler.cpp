// Compiler entry point: parse, generate code, report errors.
#include "SqCodeGen.h"
#include "SqParser.h"
#include "SqVM.h"

// Returns true with out set to a new closure over the compiled main function, or false with the
// VM's lastError set; a compile error also reaches the compiler error handler when raiseError is
// set and a handler is installed.
bool sqCompile(SQVM* v, SQLEXREADFUNC read, SQUserPointer up, const SQChar* sourceName, bool raiseError,
               SQObjectPtr& out)
{
    // A null source name becomes "unnamed", both in the generated code and in the error handler's
    // report.
    std::string source = sourceName ? sourceName : "unnamed";
    try {
        SqParser parser(v->shared, read, up);
        std::shared_ptr<SqFunctionDef> main = parser.parseProgram();
        SqCodeGen gen(v->shared, source, v->shared->debugInfo);
        SQFunctionProto* proto = gen.compile(*main);
        SQObjectPtr protoObj(OT_FUNCPROTO, proto);
        proto->release();
        SQClosure* c = new SQClosure(v->shared, proto);
        out = SQObjectPtr(OT_CLOSURE, c);
        return true;
    } catch (SqCompileError& e) {
        if (raiseError && v->shared->compilerErrorHandler)
            v->shared->compilerErrorHandler(v, e.message.c_str(), source.c_str(), e.line, e.column);
        v->lastError = sqMakeString(v, e.message);
        return false;
    } catch (std::bad_alloc&) {
        v->lastError = sqMakeString(v, "out of memory");
        return false;
    }
}
