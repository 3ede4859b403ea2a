// The script step's frame and instances: identity texts, return buffers,
// the instance table and its eviction, errors of scripts.

#include <QString>

#include "ScriptTestUtil.h"

namespace
{

class ScriptCore : public ScriptFixture
{
};

TEST_F(ScriptCore, IdentityTextsShareTheNullKeysBuffer)
{
    StepPluginLib& cLib = lib();
    EXPECT_EQ("Nivo_ScriptLUA", cLib.id());
    EXPECT_EQ(QString::fromUtf8("脚本"), cLib.arithmClass());
    EXPECT_EQ("LUA[Max 20 Instance]", cLib.arithmName());
    EXPECT_EQ(1024, lib().bufferSize(nullptr));
}

TEST_F(ScriptCore, GlobalsCarryOverBetweenRuns)
{
    const QString strScript = "if n == nil then n = 1 else n = n + 1 end outputMessage(tostring(n))";
    EXPECT_EQ("<CMD>print:1</CMD>", runScript(strScript));
    EXPECT_EQ("<CMD>print:2</CMD>", runScript(strScript));
    EXPECT_EQ("<CMD>print:3</CMD>", runScript(strScript));
}

} // namespace

LUMO_SCRIPT_TEST_MAIN
