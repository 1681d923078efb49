/*
 * Exercises OrgReplaceable, a global slot whose value is chosen in layers: a value installed with
 * Set serves first, then a default from SetDefault, then the fallback or start value given at
 * construction. Set returns the value it replaced, and OrgScopedSet uses that to put the earlier
 * value back when it leaves scope, unless the slot was taken over meanwhile. ResetGlobalState
 * clears installed values and restores start values but keeps defaults.
 */
#include "platform/OrgReplaceable.h"

#include "platform/OrgGlobals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Replaceable globals live as long as the program: their reset hooks stay
// registered.
class Service {
public:
    explicit Service(std::string name) : name(std::move(name)) {}
    virtual ~Service() = default;
    std::string name;
};

// The function-local static builds the fallback once, on first use; withReal and withDefault serve
// it when nothing else is set.
Service& RealService()
{
    static Service real("real");
    return real;
}

OrgReplaceable<Service*> withReal(RealService);
// Built with no fallback, so Find gives nullptr while nothing is set.
OrgReplaceable<Service*> withoutReal;
OrgReplaceable<Service*> withDefault(RealService);
OrgReplaceable<std::function<int()>> callback;
struct Hooks {
    int count = 0;
    std::function<int()> answer;
};
Hooks StartHooks()
{
    Hooks hooks;
    hooks.count = 7;
    return hooks;
}
// Starts from a value with count 7; a reset copies this start value back, undoing changes made
// through Get.
OrgReplaceable<Hooks> hooks(StartHooks());

// Gives the setter shape OrgScopedSet takes: install the value and return the one it replaced.
Service* SetService(Service* service)
{
    return withReal.Set(service);
}

std::function<int()> SetCallback(std::function<int()> f)
{
    return callback.Set(std::move(f));
}

TEST(Replaceable, InstalledObjectServesUntilPutBackAndAnswersTheOneBefore)
{
    Service a("a"), b("b");
    EXPECT_EQ(&withReal.Get(), &RealService());
    // Installed reports only what Set put there, so it is null while the fallback serves.
    EXPECT_EQ(withReal.Installed(), nullptr);
    EXPECT_EQ(withoutReal.Find(), nullptr);

    EXPECT_EQ(withReal.Set(&a), nullptr);
    EXPECT_EQ(withReal.Get().name, "a");
    EXPECT_EQ(withReal.Set(&b), &a);
    EXPECT_EQ(withReal.Find(), &b);
    EXPECT_EQ(withReal.Set(nullptr), &b);
    EXPECT_EQ(withReal.Get().name, "real");
}

TEST(Replaceable, ResetPutsEveryStartValueBack)
{
    Service a("a");
    withReal.Set(&a);
    withoutReal.Set(&a);
    callback.Set([] { return 5; });
    hooks.Get().count = 99;
    hooks.Get().answer = [] { return 1; };

    ResetGlobalState();

    EXPECT_EQ(withReal.Find(), &RealService());
    EXPECT_EQ(withoutReal.Find(), nullptr);
    EXPECT_FALSE(callback.Get());
    EXPECT_EQ(hooks.Get().count, 7);
    EXPECT_FALSE(hooks.Get().answer);
}

// The program's own dialog is set once at its start as the default: a test's
// double serves over it, and the reset between tests removes only the double.
TEST(Replaceable, DefaultServesOverTheRealOneAndOutlivesTheReset)
{
    static Service program("program");
    Service dbl("double");
    withDefault.SetDefault(&program);
    EXPECT_EQ(withDefault.Find(), &program);
    EXPECT_EQ(withDefault.Installed(), nullptr);
    withDefault.Set(&dbl);
    EXPECT_EQ(withDefault.Find(), &dbl);
    ResetGlobalState();
    EXPECT_EQ(withDefault.Find(), &program);
    withDefault.SetDefault(nullptr);
    EXPECT_EQ(withDefault.Find(), &RealService());
}

TEST(Replaceable, ScopedSetsNestAndPutTheEarlierValueBack)
{
    Service outer("outer"), inner("inner");
    {
        // Each scope restores the value the slot held before it, so nested scopes unwind innermost
        // first.
        OrgScopedSet<Service*> first(SetService, &outer);
        {
            OrgScopedSet<Service*> second(SetService, &inner);
            EXPECT_EQ(withReal.Find(), &inner);
        }
        EXPECT_EQ(withReal.Find(), &outer);
    }
    EXPECT_EQ(withReal.Find(), &RealService());

    {
        OrgScopedSet<std::function<int()>> scoped(SetCallback, [] { return 3; });
        ASSERT_TRUE(callback.Get());
        EXPECT_EQ(callback.Get()(), 3);
    }
    EXPECT_FALSE(callback.Get());
}

TEST(Replaceable, ScopedSetLeavesAnObjectThatReplacedItsOwn)
{
    // A window that took over the link while a test double held it keeps it
    // when the double goes.
    Service mine("mine"), later("later");
    {
        OrgScopedSet<Service*> scoped(SetService, &mine);
        // When the scope ends, the slot holds later rather than mine, so later is left in place.
        withReal.Set(&later);
    }
    EXPECT_EQ(withReal.Find(), &later);
    // Clears the installed value so later tests start from the fallback.
    withReal.Set(nullptr);
}

} // namespace
