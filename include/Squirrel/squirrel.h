// Public native interface of the script virtual machine (Squirrel 2.2 language).
//
// Values are exchanged with the machine through a stack of slots: index 1 is
// the base of the current frame, negative indexes count from the top (-1 is the
// top), 0 is never a valid index. Functions returning SQRESULT give SQ_OK or
// SQ_ERROR (test with SQ_SUCCEEDED / SQ_FAILED).
#pragma once

#include <cstddef>
#include <cstdint>

#define SQUIRREL_API

#define SQUIRREL_VERSION "Squirrel 2.2.4 stable"
#define SQUIRREL_COPYRIGHT "Copyright (C) 2003-2009 Alberto Demichelis"
#define SQUIRREL_AUTHOR "Alberto Demichelis"

// Script integers are 32 bits wide, so each integer or enum that Value converts crosses as a
// 32-bit value, and a float argument reaches an integer only through FloatToInteger.
typedef int32_t SQInteger;
typedef uint32_t SQUnsignedInteger;
typedef uint32_t SQHash;
typedef int32_t SQInt32;
// Script floats are single precision, so a double pushed through Value<double> is narrowed by its
// static_cast to SQFloat, and a double fetched back never carries more precision than a float.
typedef float SQFloat;
// Machine characters are plain char, so a const SQChar* from sq_getstring can be wrapped directly
// in a std::string_view, as ToText does.
typedef char SQChar;
// An unsigned 32-bit flag; Value<bool> compares it against SQFalse, so any nonzero value counts as
// true.
typedef SQUnsignedInteger SQBool;
typedef SQInteger SQRESULT;
typedef void* SQUserPointer;

// Literals need no wrapping because SQChar is char; _SC returns its argument unchanged.
#define _SC(a) a
#define SQTrue (1)
#define SQFalse (0)
#define SQ_OK (0)
#define SQ_ERROR (-1)
// Only the sign matters: any negative result is a failure and zero or any positive result a
// success, so SQ_SUSPEND_FLAG and SQ_MATCHTYPEMASKSTRING would also test as failures.
#define SQ_FAILED(res) ((res) < 0)
#define SQ_SUCCEEDED(res) ((res) >= 0)

// Because SQChar is char, each sc name maps straight to the narrow C library function.
#define scstrcmp strcmp
#define scsprintf snprintf
#define scstrlen strlen
#define scstrtod strtod
#define scstrtol strtol
#define scatoi atoi
#define scvsprintf vsnprintf
#define scfprintf fprintf
#define scprintf printf
#define scisspace isspace
#define scisdigit isdigit
#define scisxdigit isxdigit
#define scisalpha isalpha
#define sciscntrl iscntrl
#define scisalnum isalnum
#define sctolower tolower
#define sctoupper toupper

// A native function returns this from sq_suspendvm to suspend its thread.
#define SQ_SUSPEND_FLAG (-666)
// Passed to sq_setparamscheck: take the parameter count from the type mask.
#define SQ_MATCHTYPEMASKSTRING (-99999)

// Values returned by sq_getvmstate; a machine suspended by sq_callsuspendable reports
// SQ_VMSTATE_SUSPENDED until sq_wakeupvm runs it again.
#define SQ_VMSTATE_IDLE 0
#define SQ_VMSTATE_RUNNING 1
#define SQ_VMSTATE_SUSPENDED 2

// Raw type bits; an object type is one raw bit plus property flags.
#define _RT_NULL 0x00000001
// Each raw type is a distinct single bit, so no two types share a raw part.
#define _RT_INTEGER 0x00000002
#define _RT_FLOAT 0x00000004
#define _RT_BOOL 0x00000008
#define _RT_STRING 0x00000010
#define _RT_TABLE 0x00000020
#define _RT_ARRAY 0x00000040
#define _RT_USERDATA 0x00000080
#define _RT_CLOSURE 0x00000100
#define _RT_NATIVECLOSURE 0x00000200
#define _RT_GENERATOR 0x00000400
#define _RT_USERPOINTER 0x00000800
#define _RT_THREAD 0x00001000
#define _RT_FUNCPROTO 0x00002000
#define _RT_CLASS 0x00004000
#define _RT_INSTANCE 0x00008000
#define _RT_WEAKREF 0x00010000

// Property flags sit in the top byte, above the 24 bits that _RAW_TYPE keeps, so they never
// overlap a raw bit.
#define SQOBJECT_REF_COUNTED 0x08000000
#define SQOBJECT_NUMERIC 0x04000000
#define SQOBJECT_DELEGABLE 0x02000000
#define SQOBJECT_CANBEFALSE 0x01000000

// Masks off the property flags; for example, OT_INTEGER reduces to _RT_INTEGER.
#define _RAW_TYPE(type) ((type) & 0x00FFFFFF)
#define ISREFCOUNTED(t) (((t) & SQOBJECT_REF_COUNTED) != 0)

// Each type combines one raw bit with its flags, so an exact comparison such as detail::IsNumber's
// against OT_INTEGER and OT_FLOAT checks the whole value, while sq_isnumeric tests only the
// numeric flag.
typedef enum tagSQObjectType {
    OT_NULL = (_RT_NULL | SQOBJECT_CANBEFALSE),
    OT_INTEGER = (_RT_INTEGER | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE),
    OT_FLOAT = (_RT_FLOAT | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE),
    OT_BOOL = (_RT_BOOL | SQOBJECT_CANBEFALSE),
    OT_STRING = (_RT_STRING | SQOBJECT_REF_COUNTED),
    OT_TABLE = (_RT_TABLE | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    OT_ARRAY = (_RT_ARRAY | SQOBJECT_REF_COUNTED),
    OT_USERDATA = (_RT_USERDATA | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    OT_CLOSURE = (_RT_CLOSURE | SQOBJECT_REF_COUNTED),
    OT_NATIVECLOSURE = (_RT_NATIVECLOSURE | SQOBJECT_REF_COUNTED),
    OT_GENERATOR = (_RT_GENERATOR | SQOBJECT_REF_COUNTED),
    // User pointers carry no flags: they are not reference counted, and the machine does not keep
    // alive what they point to.
    OT_USERPOINTER = _RT_USERPOINTER,
    OT_THREAD = (_RT_THREAD | SQOBJECT_REF_COUNTED),
    OT_FUNCPROTO = (_RT_FUNCPROTO | SQOBJECT_REF_COUNTED),
    OT_CLASS = (_RT_CLASS | SQOBJECT_REF_COUNTED),
    OT_INSTANCE = (_RT_INSTANCE | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    OT_WEAKREF = (_RT_WEAKREF | SQOBJECT_REF_COUNTED)
} SQObjectType;

// Opaque machine types; native code only ever handles pointers to them.
struct SQVM;
struct SQRefCounted;
struct SQString;
struct SQTable;
struct SQArray;
struct SQUserData;
struct SQClosure;
struct SQNativeClosure;
struct SQGenerator;
struct SQFunctionProto;
struct SQClass;
struct SQInstance;
struct SQWeakRef;

typedef SQVM* HSQUIRRELVM;

// Only the member matching the enclosing SQObject's _type holds a meaningful value; reading
// another member reinterprets the same storage.
typedef union tagSQObjectValue {
    SQRefCounted* pRefCounted;
    SQString* pString;
    SQTable* pTable;
    SQArray* pArray;
    SQUserData* pUserData;
    SQClosure* pClosure;
    SQNativeClosure* pNativeClosure;
    SQGenerator* pGenerator;
    SQFunctionProto* pFunctionProto;
    SQClass* pClass;
    SQInstance* pInstance;
    SQWeakRef* pWeakRef;
    SQVM* pThread;
    SQUserPointer pUserPointer;
    SQInteger nInteger;
    SQFloat fFloat;
} SQObjectValue;

// A raw handle to any value. Copying it adds no reference: use sq_addref /
// sq_release to keep the value alive between calls.
typedef struct tagSQObject {
    SQObjectType _type;
    SQObjectValue _unVal;
} SQObject;

// A handle is the same struct, passed by value.
typedef SQObject HSQOBJECT;

// Filled by sq_stackinfos for one level of the call stack.
typedef struct tagSQStackInfos {
    const SQChar* funcname;
    const SQChar* source;
    SQInteger line;
} SQStackInfos;

typedef struct tagSQFunctionInfo {
    SQUserPointer funcid;
    const SQChar* name;
    const SQChar* source;
} SQFunctionInfo;

// A native function reads its arguments from stack index 1 upward and returns 1 when it has pushed
// a return value, 0 when it has not, or a negative result, such as the one sq_throwerror gives, to
// raise an error.
typedef SQInteger (*SQFUNCTION)(HSQUIRRELVM);
typedef SQFUNCTION HSQFUNCTION;
// Called when a userdata or instance that has the hook is freed, with its user pointer and size.
typedef SQInteger (*SQRELEASEHOOK)(SQUserPointer, SQInteger size);
typedef void (*SQCOMPILERERROR)(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line,
                                SQInteger column);
typedef void (*SQPRINTFUNCTION)(HSQUIRRELVM, const SQChar* format, ...);
typedef SQInteger (*SQWRITEFUNC)(SQUserPointer, SQUserPointer, SQInteger);
typedef SQInteger (*SQREADFUNC)(SQUserPointer, SQUserPointer, SQInteger);
// Returns the next character of the source, or 0 at its end.
typedef SQInteger (*SQLEXREADFUNC)(SQUserPointer);
typedef SQLEXREADFUNC HSQLEXREADFUNC;

// One entry of a table of native functions: the name to bind, the function itself, and the
// parameter count and type mask that sq_setparamscheck takes.
typedef struct tagSQRegFunction {
    const SQChar* name;
    SQFUNCTION f;
    SQInteger nparamscheck;
    const SQChar* typemask;
} SQRegFunction;

/* virtual machine */
SQUIRREL_API HSQUIRRELVM sq_open(SQInteger initialstacksize);
SQUIRREL_API HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize);
SQUIRREL_API void sq_seterrorhandler(HSQUIRRELVM v);
SQUIRREL_API void sq_close(HSQUIRRELVM v);
// A pointer stored per machine for the host; the machine itself never reads it.
SQUIRREL_API void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p);
SQUIRREL_API SQUserPointer sq_getforeignptr(HSQUIRRELVM v);
SQUIRREL_API void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc);
SQUIRREL_API SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_suspendvm(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror,
                                  SQBool throwerror);
SQUIRREL_API SQInteger sq_getvmstate(HSQUIRRELVM v);
SQUIRREL_API void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx);

/* compiler */
SQUIRREL_API SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename,
                                 SQBool raiseerror);
// Compiles size characters of s; on success the compiled closure is pushed, and with raiseerror
// set a failure also reaches the compiler error handler.
SQUIRREL_API SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                                       SQBool raiseerror);
SQUIRREL_API void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable);
SQUIRREL_API void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable);
SQUIRREL_API void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f);

/* stack operations */
SQUIRREL_API void sq_push(HSQUIRRELVM v, SQInteger idx);
// Removes nelemstopop slots from the top; sq_poptop removes one.
SQUIRREL_API void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop);
SQUIRREL_API void sq_poptop(HSQUIRRELVM v);
SQUIRREL_API void sq_remove(HSQUIRRELVM v, SQInteger idx);
// The index of the top slot, which is also the number of slots in the current frame; ToText uses
// it to address the string that sq_tostring has just pushed.
SQUIRREL_API SQInteger sq_gettop(HSQUIRRELVM v);
SQUIRREL_API void sq_settop(HSQUIRRELVM v, SQInteger newtop);
SQUIRREL_API void sq_reservestack(HSQUIRRELVM v, SQInteger nsize);
SQUIRREL_API SQInteger sq_cmp(HSQUIRRELVM v);

/* object creation handling */
SQUIRREL_API SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size);
SQUIRREL_API void sq_newtable(HSQUIRRELVM v);
SQUIRREL_API void sq_newarray(HSQUIRRELVM v, SQInteger size);
SQUIRREL_API void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQInteger nfreevars);
SQUIRREL_API SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask);
SQUIRREL_API SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx);
// A len of -1 takes the length from the terminating zero, as Value<const char*> does;
// Value<std::string> passes the exact size, so embedded zero characters survive.
SQUIRREL_API void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len);
SQUIRREL_API void sq_pushfloat(HSQUIRRELVM v, SQFloat f);
SQUIRREL_API void sq_pushinteger(HSQUIRRELVM v, SQInteger n);
SQUIRREL_API void sq_pushbool(HSQUIRRELVM v, SQBool b);
SQUIRREL_API void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p);
SQUIRREL_API void sq_pushnull(HSQUIRRELVM v);
// Returns the full type with its flags, to be compared with the OT_ constants.
SQUIRREL_API SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx);
// Pushes the result of the typeof operator (honours _typeof).
SQUIRREL_API SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx);
// Size of a string, array, table or userdata; -1 for other types.
SQUIRREL_API SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx);
// Pushes the base class of the class at idx (null when it has none).
SQUIRREL_API SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQBool sq_instanceof(HSQUIRRELVM v);
// Pushes the converted string onto the top rather than replacing the value in place; ToText leaves
// it there, so the view into it stays valid until the native call returns.
SQUIRREL_API void sq_tostring(HSQUIRRELVM v, SQInteger idx);
// Writes the value's truth into b without pushing anything; null, false and zero numbers are
// false.
SQUIRREL_API void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b);
// The characters belong to the machine's string and end with a zero, which Value<const char*>
// relies on when it keeps only the pointer.
SQUIRREL_API SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c);
SQUIRREL_API SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i);
SQUIRREL_API SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f);
SQUIRREL_API SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b);
SQUIRREL_API SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM* thread);
SQUIRREL_API SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p);
SQUIRREL_API SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer* typetag);
SQUIRREL_API SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag);
// A class's tag is the address of the TypeInfo bound for it, so reading the tag names the C++ type
// behind the class.
SQUIRREL_API SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag);
// Release hooks work on userdata and on class instances.
SQUIRREL_API void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook);
SQUIRREL_API SQChar* sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize);
SQUIRREL_API SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger* nparams,
                                        SQUnsignedInteger* nfreevars);
SQUIRREL_API SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name);
// Stores the native pointer inside the instance; sq_getinstanceup reads it back.
SQUIRREL_API SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p);
// With a non-null typetag the call fails unless the instance's class, or one of its bases, carries
// that tag, which is the check made before an instance argument's pointer is used.
SQUIRREL_API SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag);
SQUIRREL_API SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize);
// With hasbase set, the base class on the top of the stack is popped and the new class is derived
// from it.
SQUIRREL_API SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase);
// Creates an instance of the class at idx without running its constructor.
SQUIRREL_API SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API void sq_weakref(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t);

/* object manipulation */
SQUIRREL_API SQRESULT sq_pushroottable(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_pushregistrytable(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_pushconsttable(HSQUIRRELVM v);
SQUIRREL_API void sq_setroottable(HSQUIRRELVM v);
SQUIRREL_API void sq_setconsttable(HSQUIRRELVM v);
// Pops a key and a value and adds them as a new slot of the object at idx; bstatic applies to
// class members.
SQUIRREL_API SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
SQUIRREL_API SQRESULT sq_createslot(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
SQUIRREL_API SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx);
// Pops the key and pushes the value found through delegates and metamethods; sq_rawget skips both.
SQUIRREL_API SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
SQUIRREL_API SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx);
// The default argument makes this declaration C++ only.
SQUIRREL_API SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval = SQFalse);
SQUIRREL_API SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize);
SQUIRREL_API SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx);
SQUIRREL_API SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos);
SQUIRREL_API SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQInteger nval);
// Iteration: push null as the first iterator; each success pushes the key and value and updates
// the iterator, and a failure signals the end.
SQUIRREL_API SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx);

/* calls */
/* sq_call: a call that always returns. A suspend() reached in it is a script
   error raised where it is called ("cannot suspend through native
   calls/metamethods"), so the call never leaves frames on the machine.
   sq_callsuspendable: the same call, but a suspend() of the called script
   function (not through a native call or metamethod) suspends the machine
   and the call returns SQ_OK with the machine's state SQ_VMSTATE_SUSPENDED,
   the closure and the arguments still on the stack, until sq_wakeupvm. Only
   a caller that goes on to wake the machine should use it (an interpreter's
   top level, a host-driven thread). */
SQUIRREL_API SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);
SQUIRREL_API SQRESULT sq_callsuspendable(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);
// Resumes the generator at the top of the stack.
SQUIRREL_API SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror);
SQUIRREL_API const SQChar* sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger nseq);
SQUIRREL_API const SQChar* sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQInteger nval);
// Returns SQ_ERROR, so a native function can return this call's result directly to raise the
// error.
SQUIRREL_API SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err);
SQUIRREL_API void sq_reseterror(HSQUIRRELVM v);
SQUIRREL_API void sq_getlasterror(HSQUIRRELVM v);

/* raw object handling */
SQUIRREL_API SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po);
SQUIRREL_API void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj);
// sq_addref and sq_release must be paired, one release for each addref, or the value stays alive
// or is freed early.
SQUIRREL_API void sq_addref(HSQUIRRELVM v, HSQOBJECT* po);
SQUIRREL_API SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po);
SQUIRREL_API void sq_resetobject(HSQUIRRELVM v, HSQOBJECT* po);
// Overload without a machine; both forms mark the handle as null without releasing what it held.
SQUIRREL_API void sq_resetobject(HSQOBJECT* po);
// Conversions read the handle directly; the string pointer belongs to the value and lives only as
// long as it does.
SQUIRREL_API const SQChar* sq_objtostring(HSQOBJECT* o);
SQUIRREL_API SQBool sq_objtobool(HSQOBJECT* o);
SQUIRREL_API SQInteger sq_objtointeger(HSQOBJECT* o);
SQUIRREL_API SQFloat sq_objtofloat(HSQOBJECT* o);
SQUIRREL_API SQRESULT sq_getobjtypetag(HSQOBJECT* o, SQUserPointer* typetag);

/* GC */
// Frees unreachable reference cycles; returns the number of objects freed.
SQUIRREL_API SQInteger sq_collectgarbage(HSQUIRRELVM v);

/* serialization */
SQUIRREL_API SQRESULT sq_writeclosure(HSQUIRRELVM vm, SQWRITEFUNC writef, SQUserPointer up);
SQUIRREL_API SQRESULT sq_readclosure(HSQUIRRELVM vm, SQREADFUNC readf, SQUserPointer up);

/* debug */
SQUIRREL_API SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si);
SQUIRREL_API SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo* fi);
SQUIRREL_API void sq_setdebughook(HSQUIRRELVM v);

/* utility macros */
#define sq_isnumeric(o) ((o)._type & SQOBJECT_NUMERIC)
#define sq_istable(o) ((o)._type == OT_TABLE)
#define sq_isarray(o) ((o)._type == OT_ARRAY)
#define sq_isfunction(o) ((o)._type == OT_FUNCPROTO)
#define sq_isclosure(o) ((o)._type == OT_CLOSURE)
#define sq_isgenerator(o) ((o)._type == OT_GENERATOR)
#define sq_isnativeclosure(o) ((o)._type == OT_NATIVECLOSURE)
#define sq_isstring(o) ((o)._type == OT_STRING)
#define sq_isinteger(o) ((o)._type == OT_INTEGER)
#define sq_isfloat(o) ((o)._type == OT_FLOAT)
#define sq_isuserpointer(o) ((o)._type == OT_USERPOINTER)
#define sq_isuserdata(o) ((o)._type == OT_USERDATA)
#define sq_isthread(o) ((o)._type == OT_THREAD)
#define sq_isnull(o) ((o)._type == OT_NULL)
#define sq_isclass(o) ((o)._type == OT_CLASS)
#define sq_isinstance(o) ((o)._type == OT_INSTANCE)
#define sq_isbool(o) ((o)._type == OT_BOOL)
#define sq_isweakref(o) ((o)._type == OT_WEAKREF)
// Gives the full flagged type, like sq_gettype does for a stack slot.
#define sq_type(o) ((o)._type)

