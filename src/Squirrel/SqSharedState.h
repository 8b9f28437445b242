// State shared by a virtual machine and all of its threads.
#pragma once

#include "SqObject.h"
#include "SqString.h"

#include <unordered_map>

enum SQMetaMethod {
    MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_UNM, MT_MODULO, MT_SET, MT_GET, MT_TYPEOF, MT_NEXTI, MT_CMP, MT_CALL,
    MT_CLONED, MT_NEWSLOT, MT_DELSLOT, MT_TOSTRING, MT_NEWMEMBER, MT_INHERITED, MT_COUNT
};

struct SQSharedState {
    SQStringTable strings;
    SQCollectable* gcList = nullptr;
    SQObjectPtr registry;
    SQObjectPtr constTable;
    SQObjectPtr metaNames[MT_COUNT];
    SQObjectPtr constructorName;
    SQObjectPtr tableDelegate, arrayDelegate, stringDelegate, numberDelegate, closureDelegate,
        generatorDelegate, threadDelegate, classDelegate, instanceDelegate, weakrefDelegate;
    SQObjectPtr errorHandler;
    SQObjectPtr debugHook; // set through setDebugHook
    // Whether debugHook holds a function: the call path tests this one flag.
    bool debugHookSet = false;
    SQPRINTFUNCTION printFunc = nullptr;
    SQCOMPILERERROR compilerErrorHandler = nullptr;
    bool debugInfo = false; // compile line events for the debug hook
    bool notifyAllExceptions = false;
    // Re-entries of the interpreter and of native functions on the one native
    // stack that every thread, generator and native call of this state runs
    // on, and the lowest address that stack may reach (set by the outermost
    // entry). Kept here so that a new thread cannot start its guard afresh.
    int32_t nativeDepth = 0;
    char* nativeStackLimit = nullptr;
    std::vector<SQChar> scratch;
    std::unordered_map<SQRefCounted*, uint32_t> apiRefs;

    SQSharedState();
    ~SQSharedState();
    SQString* str(const SQChar* s, SQInteger len = -1) { return strings.add(s, len); }
    void setDebugHook(const SQObject& hook)
    {
        debugHook = hook;
        debugHookSet = hook._type != OT_NULL;
    }
    SQObjectPtr strObj(const SQChar* s, SQInteger len = -1) { return SQObjectPtr(OT_STRING, strings.add(s, len)); }
    // The metamethod a key names, MT_COUNT for any other key.
    SQMetaMethod metaMethodNamed(const SQObject& key) const;
    void link(SQCollectable* o)
    {
        o->gcPrev = nullptr;
        o->gcNext = gcList;
        if (gcList) gcList->gcPrev = o;
        gcList = o;
    }
    void unlink(SQCollectable* o)
    {
        if (o->gcPrev) o->gcPrev->gcNext = o->gcNext;
        else if (gcList == o) gcList = o->gcNext;
        if (o->gcNext) o->gcNext->gcPrev = o->gcPrev;
        o->gcPrev = o->gcNext = nullptr;
    }
    // Cycle collection: frees every collectable object unreachable from
    // references held outside the collectable graph.
    SQInteger collect();
    // Runs the release hook of every object that has one (at close, while
    // the machine is whole), until the hooks leave no object with a hook.
    void runReleaseHooks();
    // Breaks every remaining reference (at close).
    void clearAll();
};
