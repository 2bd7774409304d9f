/*
 * Checks the script engine against a parsed DOM: calling page functions by name, reporting errors,
 * the DOM objects scripts see, click handlers and timers. Tests define functions with Run, invoke
 * them with Call, and read results either as returned text or from the DOM directly. Most share a
 * fixture that gives each test a fresh document and engine; the timer test builds its own, with a
 * timer source it fires by hand. Globals stay in the engine between runs, and several tests rely
 * on that.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/page/PageDom.h"
#include "framework/page/PageScript.h"

namespace {

// Parses the small page into the DOM before each test. The script object is already bound to that
// DOM by then, so it must pick up content that is parsed later.
class PageScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        dom.ParseDocument(
            "<body><div id='Box' class='a' style='display: none'>old</div><img id='pic' src='a.png'>"
            "<ul id='list'><li>1</li><li>2</li></ul></body>");
        ASSERT_TRUE(script.IsReady());
    }
    // Wraps the expression in a global function, replaced on each use, and calls it. String()
    // makes every result text, so null reads as "null" and a missing property as "undefined". A
    // failure marks the test but does not stop it.
    std::string Eval(const std::string& expr) {
        EXPECT_TRUE(script.Run("function __eval() { return String(" + expr + "); }", "eval"));
        std::string result;
        EXPECT_TRUE(script.Call("__eval", {}, &result));
        return result;
    }

    CPageDom dom;
    // Declared after the DOM it refers to, so it is created second and destroyed first.
    CPageScript script{dom};
};

}  // namespace

TEST_F(PageScriptTest, CallsPassStringsPositionallyAndReturnText) {
    ASSERT_TRUE(script.Run("function Join() { return Array.prototype.join.call(arguments, ','); }", "t"));
    std::string result;
    EXPECT_TRUE(script.Call("Join", {}, &result));
    EXPECT_EQ(result, "");
    EXPECT_TRUE(script.Call("Join", {"a"}, &result));
    EXPECT_EQ(result, "a");
    std::vector<std::string> many;
    std::string expected;
    // Builds "1" to "36" and the matching list joined by commas, to show that a long argument list
    // arrives complete and in order.
    for (int i = 1; i <= 36; ++i) {
        many.push_back(std::to_string(i));
        expected += (i > 1 ? "," : "") + std::to_string(i);
    }
    EXPECT_TRUE(script.Call("Join", many, &result));
    EXPECT_EQ(result, expected);
    // The comma at the end of the answer proves that an empty last argument is passed on and not
    // dropped.
    EXPECT_TRUE(script.Call("Join", {"\xC3\xA9\xE4\xB8\xAD", ""}, &result));
    EXPECT_EQ(result, "\xC3\xA9\xE4\xB8\xAD,");
}

TEST_F(PageScriptTest, FailedCallsReportFalseAndLeaveTheDomAlone) {
    // Trap throws as soon as its name is read, before there is anything to call, so looking up the
    // function needs the same error handling as running it.
    ASSERT_TRUE(script.Run("var NotFn = 1; function Throws() { throw new Error('x'); }"
                           "Object.defineProperty(this, 'Trap', { get: function () { throw 1; } });"
                           "function Changes() { document.getElementById('box').innerHTML = 'new'; }",
                           "t"));
    // Taken after the setup script, so any change to the document by a failing call would show up
    // as a different version.
    const uint64_t version = dom.Version();
    EXPECT_FALSE(script.Call("Missing", {}));
    EXPECT_FALSE(script.Call("NotFn", {}));
    EXPECT_FALSE(script.Call("Throws", {"a"}));
    EXPECT_FALSE(script.Call("Trap", {}));
    EXPECT_FALSE(script.Call("changes", {}));  // names are case-sensitive
    EXPECT_EQ(dom.Version(), version);
    EXPECT_EQ(CPageDom::GetText(dom.FindById("box")), "old");
    // The context is still usable afterwards.
    EXPECT_TRUE(script.Call("Changes", {}));
    EXPECT_EQ(CPageDom::GetText(dom.FindById("box")), "new");
}

TEST_F(PageScriptTest, ScriptErrorsAtRunTimeAndSyntaxErrorsAreReported) {
    // The first text fails to parse, while the second parses and fails when it runs; both must
    // give false and leave the engine usable.
    EXPECT_FALSE(script.Run("this is not script", "bad"));
    EXPECT_FALSE(script.Run("undefinedFunction();", "bad"));
    EXPECT_TRUE(script.Run("var stillWorks = 1;", "good"));
}

TEST_F(PageScriptTest, StatePersistsBetweenCalls) {
    ASSERT_TRUE(script.Run("var n = 0; function Count() { return ++n; }", "t"));
    std::string result;
    script.Call("Count", {}, &result);
    script.Call("Count", {}, &result);
    EXPECT_EQ(result, "2");
}

TEST_F(PageScriptTest, DomSubsetReadsAndWritesTheDocument) {
    // Lookup ignores case, but the id comes back as the page spells it.
    EXPECT_EQ(Eval("document.getElementById('BOX').id"), "Box");
    EXPECT_EQ(Eval("document.getElementById('nothing')"), "null");
    EXPECT_EQ(Eval("document.getElementById('box').tagName"), "DIV");
    EXPECT_EQ(Eval("document.getElementById('box').style.display"), "none");

    ASSERT_TRUE(script.Run("var b = document.getElementById('box');"
                           "b.innerHTML = '<i id=\"it\">x</i>y'; b.className = 'a on';"
                           "b.style.display = 'block'; b.style.visibility = 'hidden'; b.style.width = '25%';"
                           "document.getElementById('pic').src = 'other.gif';",
                           "t"));
    // The scripts change this element's children and attributes but never remove it, so the
    // pointer stays good to the end of the test.
    CPageNode* box = dom.FindById("box");
    EXPECT_NE(dom.FindById("it"), nullptr);
    EXPECT_EQ(*box->FindAttribute("class"), "a on");
    EXPECT_EQ(CPageDom::GetStyleProperty(box, "display"), "block");
    EXPECT_EQ(CPageDom::GetStyleProperty(box, "visibility"), "hidden");
    EXPECT_EQ(CPageDom::GetStyleProperty(box, "width"), "25%");
    EXPECT_EQ(*dom.FindById("pic")->FindAttribute("src"), "other.gif");
    EXPECT_EQ(Eval("document.getElementById('box').innerHTML"), "<i id=\"it\">x</i>y");

    // Text assigned this way is not parsed: the tags become literal characters, and the earlier
    // child element is gone.
    ASSERT_TRUE(script.Run("document.getElementById('box').innerText = '<b>t</b>';", "t"));
    EXPECT_EQ(dom.FindById("it"), nullptr);
    EXPECT_EQ(CPageDom::GetText(box), "<b>t</b>");
    ASSERT_TRUE(script.Run("document.getElementById('box').textContent = 'plain';", "t"));
    EXPECT_EQ(Eval("document.getElementById('box').innerText"), "plain");

    EXPECT_EQ(Eval("document.getElementsByTagName('li').length"), "2");
    EXPECT_EQ(Eval("document.getElementById('list').children.length"), "2");
    EXPECT_EQ(Eval("document.getElementById('list').children[0].parentNode.id"), "list");
    EXPECT_EQ(Eval("document.body.tagName"), "BODY");
}

TEST_F(PageScriptTest, ElementsRemovedFromTheDocumentIgnoreWrites) {
    // The script still holds its object for the image after the body is replaced. Writes through
    // it must do nothing and raise no error, or Run would fail.
    ASSERT_TRUE(script.Run("var kept = document.getElementById('pic');"
                           "document.body.innerHTML = '<p id=\"p\">new</p>';"
                           "kept.src = 'x.png'; kept.innerHTML = 'gone';",
                           "t"));
    // Reading from a removed element gives undefined, not the last value or the one just written.
    EXPECT_EQ(Eval("kept.src"), "undefined");
    EXPECT_NE(dom.FindById("p"), nullptr);
}

TEST_F(PageScriptTest, PageClickHandlersRunInnermostFirst) {
    // The handler in the attribute uses log, which is created only afterwards; that works because
    // the name is looked up when the click runs.
    dom.ParseDocument("<body><div id='o' onclick='log.push(\"o\")'><span id='i'>x</span></div></body>");
    ASSERT_TRUE(script.Run("var log = []; document.getElementById('i').onclick = function () { log.push(this.id); };",
                           "t"));
    // The caller supplies the path as serials, innermost first, and handlers run in that order.
    // One comes from script and one from markup, so both kinds are covered.
    EXPECT_TRUE(script.DispatchClick({dom.FindById("i")->serial, dom.FindById("o")->serial}));
    EXPECT_EQ(Eval("log.join(',')"), "i,o");
}

namespace {

// Stands in for the window's timers: it notes what is armed and never fires by itself, so the test
// decides when each timer runs. Setting refuse imitates a system that has no timer to give.
class FakeTimers : public IPageScriptTimers {
public:
    bool SetScriptTimer(uint32_t id, unsigned ms) override {
        if (refuse) return false;
        armed[id] = ms;
        return true;
    }
    void KillScriptTimer(uint32_t id) override { armed.erase(id); }
    std::map<uint32_t, unsigned> armed;
    bool refuse = false;
};

}  // namespace

TEST(PageScriptTimers, TimeoutsFireOnceIntervalsUntilCleared) {
    CPageDom dom;
    FakeTimers timers;
    CPageScript script(dom, &timers);
    ASSERT_TRUE(script.Run("var log = [];"
                           "var once = setTimeout(function (a) { log.push('once ' + a); }, 25, 'x');"
                           "var every = setInterval(function () { log.push('every'); }, 10);"
                           "function Log() { return log.join(','); }"
                           "function Stop() { clearInterval(every); }",
                           "t"));
    // Ids are handed out from 1 in order of creation, so 1 is the timeout and 2 the interval.
    ASSERT_EQ(timers.armed.size(), 2u);
    std::string result;
    EXPECT_TRUE(script.FireTimer(1));
    // Firing a timer that no longer exists is no error: the call returns true and adds nothing to
    // the log.
    EXPECT_TRUE(script.FireTimer(1));  // gone after the first: nothing runs
    EXPECT_TRUE(script.FireTimer(2));
    EXPECT_TRUE(script.FireTimer(2));
    script.Call("Log", {}, &result);
    EXPECT_EQ(result, "once x,every,every");
    // The engine itself cancels the timeout once it has fired; the interval remains armed until
    // the page clears it.
    EXPECT_EQ(timers.armed.count(1), 0u);
    EXPECT_EQ(timers.armed.count(2), 1u);
    script.Call("Stop", {});
    EXPECT_TRUE(timers.armed.empty());
    timers.refuse = true;
    ASSERT_TRUE(script.Run("var refused = setTimeout(function () {}, 1);", "t"));
    ASSERT_TRUE(script.Run("function R() { return refused; }", "t"));
    script.Call("R", {}, &result);
    // When the timer source refuses, the script gets 0, which differs from the ids given to armed
    // timers.
    EXPECT_EQ(result, "0");
}
