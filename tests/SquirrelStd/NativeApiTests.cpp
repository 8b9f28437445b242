/*
 * Exercises the C API of the standard libraries against a live VM: regular expressions, format,
 * blobs, file objects, script loading, closure serialisation, error and call stack printing, the
 * random source hook and registration. Each test opens a VM whose print function appends to a
 * global string and registers every library and a dumpstack function into the root table. It also
 * installs the error handlers and makes a private temporary folder; tear-down closes the VM and
 * deletes the folder.
 */
#include <SquirrelStd/sqstdaux.h>
#include <SquirrelStd/sqstdblob.h>
#include <SquirrelStd/sqstdio.h>
#include <SquirrelStd/sqstdmath.h>
#include <SquirrelStd/sqstdstring.h>
#include <SquirrelStd/sqstdsystem.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Cleared in set-up, so each test sees only its own printed output.
std::string g_printed;

void CapturePrint(HSQUIRRELVM, const SQChar* format, ...)
{
    // Each print call is formatted into at most 4096 bytes; longer output is cut.
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_printed += buffer;
}

// Exposed to scripts as dumpstack; returning 0 gives the script no return value.
SQInteger PrintCallStackFromScript(HSQUIRRELVM v)
{
    sqstd_printcallstack(v);
    return 0;
}

class SqstdNativeApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_printed.clear();
        m_vm = sq_open(1024);
        sq_setprintfunc(m_vm, CapturePrint);
        // The libraries register into the table on top of the stack, so the root table is pushed
        // first and popped after the dumpstack slot is made in it.
        sq_pushroottable(m_vm);
        sqstd_register_bloblib(m_vm);
        sqstd_register_iolib(m_vm);
        sqstd_register_systemlib(m_vm);
        sqstd_register_mathlib(m_vm);
        sqstd_register_stringlib(m_vm);
        sq_pushstring(m_vm, "dumpstack", -1);
        sq_newclosure(m_vm, PrintCallStackFromScript, 0);
        sq_createslot(m_vm, -3);
        sq_pop(m_vm, 1);
        sqstd_seterrorhandlers(m_vm);
        m_folder = std::filesystem::temp_directory_path() /
                   ("sqstd_native_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }

    void TearDown() override
    {
        sq_close(m_vm);
        std::filesystem::remove_all(m_folder);
    }

    // Compiles and runs the text with the root table as 'this'.
    bool Run(const std::string& code, const char* source = "test")
    {
        // The top is restored whether compiling or calling failed, so nothing piles up across
        // calls. Both steps raise errors, which sends them to the installed handlers.
        const SQInteger top = sq_gettop(m_vm);
        bool ok = SQ_SUCCEEDED(sq_compilebuffer(m_vm, code.c_str(), static_cast<SQInteger>(code.size()), source, SQTrue));
        if (ok) {
            sq_pushroottable(m_vm);
            ok = SQ_SUCCEEDED(sq_call(m_vm, 1, SQFalse, SQTrue));
        }
        sq_settop(m_vm, top);
        return ok;
    }

    std::string WriteFile(const std::string& name, const std::string& content)
    {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    HSQUIRRELVM m_vm = nullptr;
    std::filesystem::path m_folder;
};

TEST_F(SqstdNativeApiTest, RegularExpressionInterface)
{
    const SQChar* error = nullptr;
    // The expression finds 42-abc at offsets 3 to 9. The count of 3 includes the whole match
    // besides the two groups, so index 2 is the second group and index 3 is out of range.
    SQRex* rex = sqstd_rex_compile("(\\d+)-(\\a+)", &error);
    ASSERT_NE(rex, nullptr);
    const char* text = "id 42-abc!";
    const SQChar* begin = nullptr;
    const SQChar* end = nullptr;
    ASSERT_TRUE(sqstd_rex_search(rex, text, &begin, &end));
    EXPECT_EQ(begin - text, 3);
    EXPECT_EQ(end - text, 9);
    EXPECT_EQ(sqstd_rex_getsubexpcount(rex), 3);
    SQRexMatch match{};
    ASSERT_TRUE(sqstd_rex_getsubexp(rex, 2, &match));
    EXPECT_EQ(std::string(match.begin, static_cast<size_t>(match.len)), "abc");
    EXPECT_FALSE(sqstd_rex_getsubexp(rex, 3, &match));
    // Limited to offsets 3 to 7, the search still matches, ending at 7. Matching needs the whole
    // string, so the full text fails and 1-x passes.
    EXPECT_TRUE(sqstd_rex_searchrange(rex, text + 3, text + 7, &begin, &end));
    EXPECT_EQ(end - text, 7);
    EXPECT_FALSE(sqstd_rex_match(rex, text));
    EXPECT_TRUE(sqstd_rex_match(rex, "1-x"));
    sqstd_rex_free(rex);

    EXPECT_EQ(sqstd_rex_compile("(a", &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_GT(std::strlen(error), 0u);
}

TEST_F(SqstdNativeApiTest, FormatTakesTheValuesAboveTheFormatString)
{
    // Index -4 names the format string, and the three values above it feed its conversions in
    // order; with nothing above it, %d fails.
    sq_pushstring(m_vm, "%s=%04d %.1f", -1);
    sq_pushstring(m_vm, "n", -1);
    sq_pushinteger(m_vm, 42);
    sq_pushfloat(m_vm, 2.5f);
    SQChar* output = nullptr;
    SQInteger length = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(m_vm, -4, &length, &output)));
    EXPECT_EQ(std::string(output, static_cast<size_t>(length)), "n=0042 2.5");
    sq_pop(m_vm, 4);

    sq_pushstring(m_vm, "%d", -1);
    EXPECT_TRUE(SQ_FAILED(sqstd_format(m_vm, -1, &length, &output)));
    sq_pop(m_vm, 1);
}

TEST_F(SqstdNativeApiTest, BlobsMadeNativelyAreScriptBlobs)
{
    SQUserPointer payload = sqstd_createblob(m_vm, 3);
    ASSERT_NE(payload, nullptr);
    std::memcpy(payload, "abc", 3);
    EXPECT_EQ(sqstd_getblobsize(m_vm, -1), 3);
    SQUserPointer again = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getblob(m_vm, -1, &again)));
    EXPECT_EQ(again, payload);

    // After the root table and key are pushed, the blob sits at -3. Once sq_createslot pops key
    // and value, popping two removes the root table and the blob.
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, "native_blob", -1);
    sq_push(m_vm, -3);
    sq_createslot(m_vm, -3);
    sq_pop(m_vm, 2);
    // native_blob[1] is the byte b, printed as 98.
    EXPECT_TRUE(Run("print(typeof native_blob + \" \" + native_blob.len() + \" \" + native_blob[1]);"));
    EXPECT_EQ(g_printed, "blob 3 98");

    sq_pushinteger(m_vm, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_getblob(m_vm, -1, &again)));
    EXPECT_EQ(sqstd_getblobsize(m_vm, -1), -1);
    sq_pop(m_vm, 1);
    // A negative size gives no blob.
    EXPECT_EQ(sqstd_createblob(m_vm, -1), nullptr);
}

TEST_F(SqstdNativeApiTest, FileObjectsWrapHandles)
{
    const std::string path = WriteFile("data.bin", "");
    std::FILE* handle = std::fopen(path.c_str(), "wb+");
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_createfile(m_vm, handle, SQTrue)));
    SQFILE back = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getfile(m_vm, -1, &back)));
    EXPECT_EQ(back, handle);
    sq_pop(m_vm, 1);   // the object closes the owned handle

    sq_pushinteger(m_vm, 1);
    EXPECT_TRUE(SQ_FAILED(sqstd_getfile(m_vm, -1, &back)));
    sq_pop(m_vm, 1);
}

TEST_F(SqstdNativeApiTest, LoadAndRunScriptFiles)
{
    const std::string path = WriteFile("script.nut", "value <- 5; return value * 2;");
    const SQInteger top = sq_gettop(m_vm);
    sq_pushroottable(m_vm);
    // The root table pushed here becomes the script's 'this', and the result is kept because the
    // third argument asks for it.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_dofile(m_vm, path.c_str(), SQTrue, SQTrue)));
    SQInteger result = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(m_vm, -1, &result)));
    EXPECT_EQ(result, 10);
    EXPECT_EQ(sq_gettop(m_vm), top + 2);   // 'this' stays, the result above it
    sq_settop(m_vm, top);

    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(m_vm, path.c_str(), SQTrue)));
    EXPECT_EQ(sq_gettype(m_vm, -1), OT_CLOSURE);
    sq_settop(m_vm, top);

    // A missing file fails without pushing anything and prints nothing, though error printing is
    // on.
    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(m_vm, (m_folder / "missing.nut").string().c_str(), SQTrue)));
    EXPECT_EQ(sq_gettop(m_vm), top);
    EXPECT_TRUE(g_printed.empty());
}

TEST_F(SqstdNativeApiTest, SerialisedClosuresLoadBack)
{
    const std::string path = WriteFile("script.nut", "return 10;");
    const std::string compiled = (m_folder / "script.cnut").string();
    const SQInteger top = sq_gettop(m_vm);
    // The closure on top is written out, and the same loadfile reads the written file back as a
    // closure that returns 10.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(m_vm, path.c_str(), SQTrue)));
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_writeclosuretofile(m_vm, compiled.c_str())));
    sq_settop(m_vm, top);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_loadfile(m_vm, compiled.c_str(), SQTrue)));
    sq_pushroottable(m_vm);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(m_vm, 1, SQTrue, SQTrue)));
    SQInteger result = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(m_vm, -1, &result)));
    EXPECT_EQ(result, 10);
    sq_settop(m_vm, top);
}

TEST_F(SqstdNativeApiTest, ScriptLoadersReportSyntaxErrorsOnlyWhenAsked)
{
    const std::string path = WriteFile("broken.nut", "local x = ;");
    const std::string quoted = "\"" + path + "\"";
    for (const char* call : {"loadfile", "dofile"}) {
        g_printed.clear();
        // Without a second argument a failing load only throws, so just caught is printed. With
        // true the compile error comes first, starting with the path, line and column and ending
        // in a newline before caught.
        EXPECT_TRUE(Run(std::string("try { ") + call + "(" + quoted + "); } catch (e) { print(\"caught\"); }"));
        EXPECT_EQ(g_printed, "caught") << call;
        g_printed.clear();
        EXPECT_TRUE(Run(std::string("try { ") + call + "(" + quoted + ", true); } catch (e) { print(\"caught\"); }"));
        EXPECT_EQ(g_printed.rfind(path + " line = (1) column = (", 0), 0u) << call << ": " << g_printed;
        EXPECT_EQ(g_printed.substr(g_printed.size() - 7), "\ncaught") << call;
    }
}

TEST_F(SqstdNativeApiTest, CompileErrorsNameTheFileLineAndColumn)
{
    const std::string path = WriteFile("broken.nut", "local a = 1;\nlocal b = ;\n");
    const SQInteger top = sq_gettop(m_vm);
    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(m_vm, path.c_str(), SQFalse)));
    EXPECT_TRUE(g_printed.empty());
    EXPECT_TRUE(SQ_FAILED(sqstd_loadfile(m_vm, path.c_str(), SQTrue)));
    EXPECT_EQ(sq_gettop(m_vm), top);
    EXPECT_EQ(g_printed.rfind(path + " line = (2) column = (", 0), 0u) << g_printed;
    EXPECT_NE(g_printed.find(") : error "), std::string::npos) << g_printed;
    EXPECT_EQ(g_printed.back(), '\n');
}

TEST_F(SqstdNativeApiTest, CallStackListsFramesThenLocals)
{
    ASSERT_TRUE(Run("function f(x) {\n  local s = \"text\";\n  dumpstack();\n}\nf(5);\n", "stack.nut"));
    EXPECT_EQ(g_printed.rfind("\nCALLSTACK\n*FUNCTION [f()] stack.nut line [3]\n", 0), 0u) << g_printed;
    EXPECT_NE(g_printed.find("\nLOCALS\n"), std::string::npos) << g_printed;
    EXPECT_NE(g_printed.find("[x] 5\n"), std::string::npos) << g_printed;
    EXPECT_NE(g_printed.find("[s] \"text\"\n"), std::string::npos) << g_printed;
    EXPECT_NE(g_printed.find("[this] TABLE\n"), std::string::npos) << g_printed;
}

TEST_F(SqstdNativeApiTest, RuntimeErrorsPrintTheErrorAndTheStack)
{
    EXPECT_FALSE(Run("function g() { throw \"boom\"; }\ng();\n", "err.nut"));
    EXPECT_EQ(g_printed.rfind("\nAN ERROR HAS OCCURED [boom]\n\nCALLSTACK\n*FUNCTION [g()] err.nut line [1]\n", 0), 0u)
        << g_printed;

    g_printed.clear();
    EXPECT_FALSE(Run("throw 12;", "err.nut"));
    EXPECT_EQ(g_printed.rfind("\nAN ERROR HAS OCCURED [unknown]\n", 0), 0u) << g_printed;
}

SQInteger FixedRand()
{
    return 1234;
}

SQUnsignedInteger g_seed = 0;
void RecordSeed(SQUnsignedInteger seed)
{
    g_seed = seed;
}

TEST_F(SqstdNativeApiTest, HostRandomSourceServesRandAndSrand)
{
    // The hooks serve both calls: srand hands its seed to the host, rand returns the host's value,
    // and RAND_MAX still reads 32767. They are cleared right after the run, so the later srand(1)
    // and rand() must give the pinned value.
    sqstd_setrandomsource(FixedRand, RecordSeed);
    EXPECT_TRUE(Run("srand(77); print(rand() + \" \" + RAND_MAX);"));
    sqstd_setrandomsource(nullptr, nullptr);
    EXPECT_EQ(g_printed, "1234 32767");
    EXPECT_EQ(g_seed, 77u);
    g_printed.clear();
    EXPECT_TRUE(Run("srand(1); print(rand());"));
    EXPECT_EQ(g_printed, "16838");
}

TEST_F(SqstdNativeApiTest, LibrariesRegisterIntoTheTableOnTop)
{
    // Registering into a fresh table leaves the stack as it was apart from that table, and format
    // ends up in it as a native closure.
    const SQInteger top = sq_gettop(m_vm);
    sq_newtable(m_vm);
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_bloblib(m_vm)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_iolib(m_vm)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_systemlib(m_vm)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_mathlib(m_vm)));
    EXPECT_TRUE(SQ_SUCCEEDED(sqstd_register_stringlib(m_vm)));
    EXPECT_EQ(sq_gettop(m_vm), top + 1);
    EXPECT_EQ(sq_gettype(m_vm, -1), OT_TABLE);
    sq_pushstring(m_vm, "format", -1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_rawget(m_vm, -2)));
    EXPECT_EQ(sq_gettype(m_vm, -1), OT_NATIVECLOSURE);
    sq_pop(m_vm, 2);
}

} // namespace
