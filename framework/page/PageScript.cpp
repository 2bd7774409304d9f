/*
 * Runs a page's scripts in a Duktape heap of their own and connects them to the document through
 * native functions in a global __qpx object. Scripts name elements by serial number; the natives
 * look the serial up in CPageDom and leave their answer in a result object held by CPageScript,
 * which PushResult turns into a script value. In the other direction Run, Call, DispatchClick and
 * FireTimer enter the engine through duk_safe_call, so a script error comes back as a status. The
 * heap's user pointer is the CPageScript itself, which is how a native finds its way from a
 * duk_context back to C++.
 */
#include "framework/page/PageScript.h"

#include <windows.h>

#include <cstdlib>

#include "duktape.h"
#include "framework/page/PageDom.h"

namespace {

// The included text becomes the initialiser of this array, so it has to consist of string
// literals. InstallDom runs it after the natives are in place.
const char kBootstrap[] =
#include "framework/page/PageScriptBootstrap.inc"
    ;

void ReportFatal(void*, const char* msg) {
    // The heap cannot be used after this; there is nothing sound left to return to.
    ::OutputDebugStringA("page script: fatal error: ");
    ::OutputDebugStringA(msg != nullptr ? msg : "");
    // Duktape requires that its fatal error handler does not return.
    std::abort();
}

// The page heap's allocator: plain malloc with the size in front of each block, so that
// the script's memory can be counted and held to CPageScript::kMaxHeapBytes. A runaway
// script then gets a RangeError at the bound instead of starving the whole process.
constexpr size_t kBlockHeader = 8;  // keeps duktape's blocks 8-byte aligned

size_t& BlockSize(void* base) { return *static_cast<size_t*>(base); }

// The charge comes before malloc and is given back if malloc fails, so the count matches the
// blocks handed out. A request for 100 bytes charges 100, allocates 108 and returns the address 8
// bytes in; the header itself is not counted.
void* PageHeapAlloc(void* udata, duk_size_t size) {
    auto* self = static_cast<CPageScript*>(udata);
    if (!self->ChargeHeap(size)) return nullptr;
    void* base = std::malloc(size + kBlockHeader);
    if (base == nullptr) {
        self->ReleaseHeap(size);
        return nullptr;
    }
    BlockSize(base) = size;
    return static_cast<unsigned char*>(base) + kBlockHeader;
}

void PageHeapFree(void* udata, void* ptr) {
    if (ptr == nullptr) return;
    void* base = static_cast<unsigned char*>(ptr) - kBlockHeader;
    // The size has to be read from the header before the block is freed.
    static_cast<CPageScript*>(udata)->ReleaseHeap(BlockSize(base));
    std::free(base);
}

void* PageHeapRealloc(void* udata, void* ptr, duk_size_t size) {
    if (ptr == nullptr) return PageHeapAlloc(udata, size);
    // Duktape expects a resize to zero to act as a free, with null as the answer.
    if (size == 0) {
        PageHeapFree(udata, ptr);
        return nullptr;
    }
    auto* self = static_cast<CPageScript*>(udata);
    void* base = static_cast<unsigned char*>(ptr) - kBlockHeader;
    const size_t old = BlockSize(base);
    // Only the growth is charged: from 100 to 160 bytes that is 60. If the charge or the realloc
    // fails, the old block and its recorded size stay valid, as Duktape expects after a null.
    if (size > old && !self->ChargeHeap(size - old)) return nullptr;
    void* grown = std::realloc(base, size + kBlockHeader);
    if (grown == nullptr) {
        if (size > old) self->ReleaseHeap(size - old);
        return nullptr;
    }
    // A shrink is credited only once realloc has succeeded; until then the block still has its old
    // size.
    if (size < old) self->ReleaseHeap(old - size);
    BlockSize(grown) = size;
    return static_cast<unsigned char*>(grown) + kBlockHeader;
}

// Reads back the user pointer given to duk_create_heap. It belongs to the heap, so this works for
// any context on that heap.
CPageScript& ScriptOf(duk_context* ctx) {
    duk_memory_functions funcs;
    duk_get_memory_functions(ctx, &funcs);
    return *static_cast<CPageScript*>(funcs.udata);
}

CPageDom& DomOf(duk_context* ctx) { return ScriptOf(ctx).Dom(); }

// Converts the argument to a string in place on the value stack, then copies it. A missing
// argument arrives as undefined and becomes the text "undefined". The explicit length keeps
// embedded zero characters.
std::string StringArg(duk_context* ctx, duk_idx_t idx) {
    duk_size_t len = 0;
    const char* s = duk_safe_to_lstring(ctx, idx, &len);
    return std::string(s != nullptr ? s : "", len);
}

// Resolves a serial to a live element. Null means that the argument is no number, lies outside 1
// to 4294967295, belongs to nothing in the document any more, or names a node that is not an
// element. Callers must expect null, since a script can hold a serial longer than its element
// exists.
CPageNode* NodeArg(duk_context* ctx, duk_idx_t idx) {
    if (!duk_is_number(ctx, idx)) return nullptr;
    const double serial = duk_get_number(ctx, idx);
    if (serial < 1 || serial > 4294967295.0) return nullptr;
    CPageNode* node = DomOf(ctx).FromSerial(static_cast<uint32_t>(serial));
    return (node != nullptr && node->IsElement()) ? node : nullptr;
}

// The natives build their answer here and push nothing themselves.
void SetSerial(CPageScriptResult& out, const CPageNode* node) {
    // No element reaches the script as null, not as undefined.
    if (node == nullptr) {
        out.kind = CPageScriptResult::Kind::Null;
    } else {
        out.kind = CPageScriptResult::Kind::Number;
        out.number = node->serial;
    }
}

void SetSerials(CPageScriptResult& out, const std::vector<CPageNode*>& nodes) {
    out.kind = CPageScriptResult::Kind::Serials;
    // The result object is reused from call to call, so serials of an earlier answer must go
    // first.
    out.serials.clear();
    for (const CPageNode* n : nodes) out.serials.push_back(n->serial);
}

void SetText(CPageScriptResult& out, std::string text) {
    out.kind = CPageScriptResult::Kind::Text;
    out.text = std::move(text);
}

// The attribute behind a plain property of an element.
const char* AttributeOfProperty(const std::string& prop) {
    if (prop == "className") return "class";
    if (prop == "id") return "id";
    if (prop == "src") return "src";
    if (prop == "href") return "href";
    if (prop == "title") return "title";
    if (prop == "alt") return "alt";
    if (prop == "name") return "name";
    if (prop == "value") return "value";
    // Null marks a property with no attribute behind it: NativeGet then leaves its result unset
    // and NativeSet ignores the write.
    return nullptr;
}

void NativeById(duk_context* ctx, CPageScriptResult& out) { SetSerial(out, DomOf(ctx).FindById(StringArg(ctx, 0))); }

void NativeByTag(duk_context* ctx, CPageScriptResult& out) {
    CPageDom& dom = DomOf(ctx);
    std::vector<CPageNode*> all = dom.FindByTag(StringArg(ctx, 0));
    // An element as second argument limits the search to its descendants; without a usable one the
    // whole document counts.
    const CPageNode* within = NodeArg(ctx, 1);
    if (within != nullptr) {
        std::vector<CPageNode*> inside;
        for (CPageNode* n : all) {
            // The walk starts at the parent, so the limiting element itself is not in the answer
            // even when its tag matches. Filtering the full list keeps document order.
            for (const CPageNode* p = n->parent; p != nullptr; p = p->parent) {
                if (p == within) {
                    inside.push_back(n);
                    break;
                }
            }
        }
        all.swap(inside);
    }
    SetSerials(out, all);
}

void NativeBody(duk_context* ctx, CPageScriptResult& out) { SetSerial(out, DomOf(ctx).Body()); }

void NativeParent(duk_context* ctx, CPageScriptResult& out) {
    const CPageNode* node = NodeArg(ctx, 0);
    const CPageNode* parent = node != nullptr ? node->parent : nullptr;
    // The topmost element hangs below the Document node, which is no element, so its parent is
    // reported as null.
    SetSerial(out, parent != nullptr && parent->IsElement() ? parent : nullptr);
}

void NativeChildren(duk_context* ctx, CPageScriptResult& out) {
    std::vector<CPageNode*> kids;
    if (const CPageNode* node = NodeArg(ctx, 0)) {
        for (const auto& c : node->children) {
            // Texts and comments are skipped; the script sees element children only.
            if (c->IsElement()) kids.push_back(c.get());
        }
    }
    SetSerials(out, kids);
}

void NativeGet(duk_context* ctx, CPageScriptResult& out) {
    CPageNode* node = NodeArg(ctx, 0);
    // Returning with the result unset gives the script undefined, not an error.
    if (node == nullptr) return;
    const std::string prop = StringArg(ctx, 1);
    CPageDom& dom = DomOf(ctx);
    if (prop == "innerHTML") {
        SetText(out, dom.GetInnerHtml(node));
    } else if (prop == "innerText" || prop == "textContent") {
        SetText(out, CPageDom::GetText(node));
    } else if (prop == "tagName") {
        // Tags are stored in lower case but reported in upper case, "div" as "DIV". Only ASCII
        // letters change, which leaves UTF-8 sequences intact.
        std::string upper = node->name;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        SetText(out, std::move(upper));
    } else if (const char* attr = AttributeOfProperty(prop)) {
        // A missing attribute reads as an empty string here, whereas NativeGetAttr answers null
        // for it.
        const std::string* v = node->FindAttribute(attr);
        SetText(out, v != nullptr ? *v : std::string());
    }
}

// Writes through the same property names as NativeGet, except that tagName has no branch here and
// a write to it is ignored. Node and both strings are fetched before the document is changed.
void NativeSet(duk_context* ctx, CPageScriptResult&) {
    CPageNode* node = NodeArg(ctx, 0);
    if (node == nullptr) return;
    const std::string prop = StringArg(ctx, 1);
    const std::string value = StringArg(ctx, 2);
    CPageDom& dom = DomOf(ctx);
    if (prop == "innerHTML") {
        dom.SetInnerHtml(node, value);
    } else if (prop == "innerText" || prop == "textContent") {
        dom.SetText(node, value);
    } else if (const char* attr = AttributeOfProperty(prop)) {
        dom.SetAttribute(node, attr, value);
    }
}

void NativeGetAttr(duk_context* ctx, CPageScriptResult& out) {
    const CPageNode* node = NodeArg(ctx, 0);
    std::string name = StringArg(ctx, 1);
    // Attribute names are stored in lower case and FindAttribute expects them so; without this
    // "SRC" would miss "src".
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string* v = node != nullptr ? node->FindAttribute(name) : nullptr;
    if (v == nullptr) {
        out.kind = CPageScriptResult::Kind::Null;
    } else {
        SetText(out, *v);
    }
}

void NativeSetAttr(duk_context* ctx, CPageScriptResult&) {
    DomOf(ctx).SetAttribute(NodeArg(ctx, 0), StringArg(ctx, 1), StringArg(ctx, 2));
}

void NativeRemoveAttr(duk_context* ctx, CPageScriptResult&) {
    DomOf(ctx).RemoveAttribute(NodeArg(ctx, 0), StringArg(ctx, 1));
}

void NativeGetStyle(duk_context* ctx, CPageScriptResult& out) {
    SetText(out, CPageDom::GetStyleProperty(NodeArg(ctx, 0), StringArg(ctx, 1)));
}

void NativeSetStyle(duk_context* ctx, CPageScriptResult&) {
    DomOf(ctx).SetStyleProperty(NodeArg(ctx, 0), StringArg(ctx, 1), StringArg(ctx, 2));
}

// The frame a native's answer is pushed from holds nothing with a destructor: duktape is
// built as C, and an error raised while pushing (out of memory) is a longjmp that would
// skip the destructors of any C++ object still alive on the way.
duk_ret_t PushResult(duk_context* ctx, const CPageScriptResult& out) {
    // The return value tells Duktape how many values on top of the stack are the answer; 0 makes
    // the call evaluate to undefined.
    switch (out.kind) {
        case CPageScriptResult::Kind::None:
            return 0;
        case CPageScriptResult::Kind::Null:
            duk_push_null(ctx);
            return 1;
        case CPageScriptResult::Kind::Number:
            duk_push_number(ctx, out.number);
            return 1;
        case CPageScriptResult::Kind::Bool:
            duk_push_boolean(ctx, out.flag);
            return 1;
        case CPageScriptResult::Kind::Text:
            duk_push_lstring(ctx, out.text.data(), out.text.size());
            return 1;
        case CPageScriptResult::Kind::Serials: {
            // The index returned is counted from the bottom of the frame, so it stays right while
            // elements are pushed above it. Each duk_put_prop_index pops its value again.
            const duk_idx_t arr = duk_push_array(ctx);
            for (size_t i = 0; i < out.serials.size(); ++i) {
                duk_push_number(ctx, out.serials[i]);
                duk_put_prop_index(ctx, arr, static_cast<duk_uarridx_t>(i));
            }
            return 1;
        }
    }
    return 0;
}

// No C++ exception may cross duktape's C frames: a native that fails throws a script
// error instead. The C++ work is over, its locals gone, before anything is pushed.
template <void (*Native)(duk_context*, CPageScriptResult&)>
duk_ret_t Guarded(duk_context* ctx) {
    // The answer lives in the CPageScript, not in this frame, so a longjmp out of PushResult skips
    // no destructor of its strings or vectors.
    CPageScriptResult& out = ScriptOf(ctx).NativeResult();
    // Reset first, so that a native that sets nothing returns undefined and not the previous
    // call's answer.
    out.kind = CPageScriptResult::Kind::None;
    bool failed = false;
    try {
        Native(ctx, out);
    } catch (...) {
        failed = true;
    }
    // Returned after the catch block has ended, because Duktape raises the error by leaving
    // through its own C frames.
    if (failed) return DUK_RET_ERROR;
    return PushResult(ctx, out);
}

IPageScriptTimers* TimersOf(duk_context* ctx) { return ScriptOf(ctx).Timers(); }

// Accepts ids from 1 to 4294967295 and drops a fraction, so 7.9 becomes 7. On false, id is left
// untouched.
bool TimerIdArg(duk_context* ctx, duk_idx_t idx, uint32_t& id) {
    if (!duk_is_number(ctx, idx)) return false;
    const double v = duk_get_number(ctx, idx);
    if (v < 1 || v > 4294967295.0) return false;
    id = static_cast<uint32_t>(v);
    return true;
}

void NativeSetTimer(duk_context* ctx, CPageScriptResult& out) {
    IPageScriptTimers* timers = TimersOf(ctx);
    uint32_t id = 0;
    const double ms = duk_is_number(ctx, 1) ? duk_get_number(ctx, 1) : 0;
    // Brings any number into the range of the period: -5 and NaN give 0, 2.5 gives 2, and
    // 3000000000 gives 0x7fffffff. Converting an out-of-range double directly would be undefined
    // behaviour.
    const unsigned period = ms > 0 ? (ms < 0x7fffffff ? static_cast<unsigned>(ms) : 0x7fffffffu) : 0u;
    out.kind = CPageScriptResult::Kind::Bool;
    // Without a timer host or a valid id the script gets false and no timer is requested.
    out.flag = timers != nullptr && TimerIdArg(ctx, 0, id) && timers->SetScriptTimer(id, period);
}

void NativeKillTimer(duk_context* ctx, CPageScriptResult&) {
    IPageScriptTimers* timers = TimersOf(ctx);
    uint32_t id = 0;
    if (timers != nullptr && TimerIdArg(ctx, 0, id)) timers->KillScriptTimer(id);
}

// Expects the error value on top of the stack and leaves the stack depth unchanged, so callers log
// first and pop afterwards.
void LogScriptError(duk_context* ctx, const std::string& where) {
    std::string text = "page script: " + where + ": " + StringArg(ctx, -1) + "\n";
    ::OutputDebugStringA(text.c_str());
}

}  // namespace

CPageScript::CPageScript(CPageDom& dom, IPageScriptTimers* timers) : m_dom(dom), m_timers(timers) {
    // Duktape allocates while creating the heap, so ChargeHeap is called on this object before the
    // constructor has finished; the members it uses must be initialised by then. A null context
    // means that creation failed, and the public entry points check for it.
    m_ctx = duk_create_heap(&PageHeapAlloc, &PageHeapRealloc, &PageHeapFree, this, &ReportFatal);
    if (m_ctx != nullptr) InstallDom();
}

CPageScript::~CPageScript() {
    // Destroying the heap frees its blocks through PageHeapFree, which still calls ReleaseHeap on
    // this object. It therefore has to happen here, while the members are alive.
    if (m_ctx != nullptr) duk_destroy_heap(m_ctx);
}

void CPageScript::InstallDom() {
    // The number in each entry is the argument count: Duktape fills up missing arguments with
    // undefined and drops extra ones, so the natives can read their indexes without checking how
    // many were passed.
    static const duk_function_list_entry kNatives[] = {
        {"byId", Guarded<NativeById>, 1},           {"byTag", Guarded<NativeByTag>, 2},         {"body", Guarded<NativeBody>, 0},
        {"parent", Guarded<NativeParent>, 1},       {"children", Guarded<NativeChildren>, 1},   {"get", Guarded<NativeGet>, 2},
        {"set", Guarded<NativeSet>, 3},             {"getAttr", Guarded<NativeGetAttr>, 2},     {"setAttr", Guarded<NativeSetAttr>, 3},
        {"removeAttr", Guarded<NativeRemoveAttr>, 2}, {"getStyle", Guarded<NativeGetStyle>, 2}, {"setStyle", Guarded<NativeSetStyle>, 3},
        {"setTimer", Guarded<NativeSetTimer>, 2}, {"killTimer", Guarded<NativeKillTimer>, 1},
        {nullptr, nullptr, 0}};
    duk_push_global_object(m_ctx);
    duk_push_object(m_ctx);
    duk_put_function_list(m_ctx, -1, kNatives);
    // Stores the object in the global one and pops it, which leaves only the global object for the
    // pop below.
    duk_put_prop_string(m_ctx, -2, "__qpx");
    duk_pop(m_ctx);
    // Comes last because the bootstrap script can only use __qpx once it is set. The constructor
    // calls this, so page scripts run after it.
    Run(kBootstrap, "bootstrap");
}

namespace {

// Holds plain pointers only, so an error that jumps out of RunUnprotected skips no destructor. The
// strings belong to Run, which outlives the call.
struct RunRequest {
    const std::string* source;
    const std::string* fileName;
};

// Even pushing the file name can fail (a full heap); outside a protected call that
// would be a fatal error.
duk_ret_t RunUnprotected(duk_context* ctx, void* udata) {
    const auto* req = static_cast<const RunRequest*>(udata);
    duk_push_lstring(ctx, req->fileName->data(), req->fileName->size());
    // Takes the file name off the stack and leaves the compiled function there; syntax errors are
    // raised here, before any of the source has run.
    duk_compile_lstring_filename(ctx, 0, req->source->data(), req->source->size());
    duk_call(ctx, 0);
    return 0;
}

}  // namespace

// Compiles and runs source as global code, so its declarations stay available to later Run and
// Call. False means that the heap is missing or that the script failed to compile or threw; what
// it did before throwing remains done.
bool CPageScript::Run(const std::string& source, const std::string& fileName) {
    if (m_ctx == nullptr) return false;
    RunRequest req{&source, &fileName};
    // One result is requested, so exactly one value is left on the stack either way, undefined or
    // the error, and the single pop below balances both.
    const bool ok = duk_safe_call(m_ctx, &RunUnprotected, &req, 0, 1) == DUK_EXEC_SUCCESS;
    if (!ok) LogScriptError(m_ctx, fileName);
    duk_pop(m_ctx);
    return ok;
}

namespace {

// The unprotected part of a call, run inside duk_safe_call so that an error anywhere
// (a throwing getter as much as a throwing function) comes back as a status.
struct CallRequest {
    const std::string* name;
    const std::vector<std::string>* args;
    std::string* result;
    // Tells a missing function from one that ran: both end the protected call successfully.
    bool found;
};

duk_ret_t CallUnprotected(duk_context* ctx, void* udata) {
    auto* req = static_cast<CallRequest*>(udata);
    duk_push_global_object(ctx);
    duk_get_prop_lstring(ctx, -1, req->name->data(), req->name->size());
    // Returning 0 leaves found false, and the caller's one result slot is filled with undefined.
    if (!duk_is_function(ctx, -1)) return 0;
    req->found = true;
    for (const std::string& a : *req->args) duk_push_lstring(ctx, a.data(), a.size());
    duk_call(ctx, static_cast<duk_idx_t>(req->args->size()));
    // The returned value goes back as it is; it becomes text outside duktape's frames,
    // which a C++ exception (out of memory copying it) must not cross.
    return 1;
}

// Hands the id to the global __qpxFireTimer function; if there is none, nothing happens and the
// call still counts as successful.
duk_ret_t FireTimerUnprotected(duk_context* ctx, void* udata) {
    const uint32_t id = *static_cast<const uint32_t*>(udata);
    duk_get_global_string(ctx, "__qpxFireTimer");
    if (!duk_is_function(ctx, -1)) return 0;
    duk_push_number(ctx, id);
    duk_call(ctx, 1);
    return 0;
}

// Passes the serials, in the order given, as one array to the global __qpxDispatchClick function.
duk_ret_t DispatchUnprotected(duk_context* ctx, void* udata) {
    const auto* serials = static_cast<const std::vector<uint32_t>*>(udata);
    duk_get_global_string(ctx, "__qpxDispatchClick");
    if (!duk_is_function(ctx, -1)) return 0;
    duk_idx_t arr = duk_push_array(ctx);
    duk_uarridx_t i = 0;
    for (uint32_t s : *serials) {
        duk_push_number(ctx, s);
        duk_put_prop_index(ctx, arr, i++);
    }
    duk_call(ctx, 1);
    // The answer is reduced to a real boolean here because DispatchClick reads it with
    // duk_get_boolean, which does not convert.
    duk_push_boolean(ctx, duk_to_boolean(ctx, -1));
    return 1;
}

}  // namespace

// Calls a global function with string arguments. It returns true only if the function exists and
// did not throw; a thrown error is logged, a missing function is not. result is emptied before the
// call, so it holds no old text after a failure.
bool CPageScript::Call(const std::string& name, const std::vector<std::string>& args, std::string* result) {
    if (m_ctx == nullptr) return false;
    if (result != nullptr) result->clear();
    // CallUnprotected pushes the global object, the function and each argument on this same stack,
    // so room is reserved by argument count: 10 arguments reserve 18 slots.
    if (!duk_check_stack(m_ctx, static_cast<duk_idx_t>(args.size()) + 8)) return false;
    CallRequest req{&name, &args, result, false};
    const bool ok = duk_safe_call(m_ctx, &CallUnprotected, &req, 0, 1) == DUK_EXEC_SUCCESS;
    if (!ok) {
        LogScriptError(m_ctx, name);
    } else if (result != nullptr && req.found && !duk_is_undefined(m_ctx, -1)) {
        duk_size_t len = 0;
        // An undefined result was excluded above and leaves result empty, while null becomes the
        // text "null". The safe conversion turns an error thrown by the value's own toString into
        // text as well.
        const char* s = duk_safe_to_lstring(m_ctx, -1, &len);
        try {
            result->assign(s != nullptr ? s : "", len);
        } catch (...) {
            // The value is popped before the exception goes on, or the stack would stay one entry
            // too high for later calls.
            duk_pop(m_ctx);
            throw;
        }
    }
    duk_pop(m_ctx);
    return ok && req.found;
}

bool CPageScript::DispatchClick(const std::vector<uint32_t>& serials) {
    // With no heap or no serials there is nothing to ask, and the answer is true.
    if (m_ctx == nullptr || serials.empty()) return true;
    // The cast only fits the void* parameter; DispatchUnprotected reads the vector as const.
    bool ok = duk_safe_call(m_ctx, &DispatchUnprotected, const_cast<std::vector<uint32_t>*>(&serials), 0, 1) ==
              DUK_EXEC_SUCCESS;
    // Read only after success, since otherwise the top of the stack is the error value. A thrown
    // error and a false answer both return false.
    if (ok) ok = duk_get_boolean(m_ctx, -1) != 0;
    duk_pop(m_ctx);
    return ok;
}

// The address of the local id may be passed on because duk_safe_call is finished with it before
// returning. An error is logged under the name "timer" and does not reach the caller as an
// exception.
bool CPageScript::FireTimer(uint32_t id) {
    if (m_ctx == nullptr) return false;
    const bool ok = duk_safe_call(m_ctx, &FireTimerUnprotected, &id, 0, 1) == DUK_EXEC_SUCCESS;
    if (!ok) LogScriptError(m_ctx, "timer");
    duk_pop(m_ctx);
    return ok;
}
