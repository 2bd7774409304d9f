#include "framework/page/PageScript.h"

#include <windows.h>

#include <cstdlib>

#include "duktape.h"
#include "framework/page/PageDom.h"

namespace {

const char kBootstrap[] =
#include "framework/page/PageScriptBootstrap.inc"
    ;

void ReportFatal(void*, const char* msg) {
    // The heap cannot be used after this; there is nothing sound left to return to.
    ::OutputDebugStringA("page script: fatal error: ");
    ::OutputDebugStringA(msg != nullptr ? msg : "");
    std::abort();
}

CPageDom& DomOf(duk_context* ctx) {
    duk_memory_functions funcs;
    duk_get_memory_functions(ctx, &funcs);
    return static_cast<CPageScript*>(funcs.udata)->Dom();
}

std::string StringArg(duk_context* ctx, duk_idx_t idx) {
    duk_size_t len = 0;
    const char* s = duk_safe_to_lstring(ctx, idx, &len);
    return std::string(s != nullptr ? s : "", len);
}

CPageNode* NodeArg(duk_context* ctx, duk_idx_t idx) {
    if (!duk_is_number(ctx, idx)) return nullptr;
    const double serial = duk_get_number(ctx, idx);
    if (serial < 1 || serial > 4294967295.0) return nullptr;
    CPageNode* node = DomOf(ctx).FromSerial(static_cast<uint32_t>(serial));
    return (node != nullptr && node->IsElement()) ? node : nullptr;
}

void PushSerial(duk_context* ctx, const CPageNode* node) {
    if (node == nullptr) {
        duk_push_null(ctx);
    } else {
        duk_push_number(ctx, node->serial);
    }
}

void PushSerials(duk_context* ctx, const std::vector<CPageNode*>& nodes) {
    duk_idx_t arr = duk_push_array(ctx);
    duk_uarridx_t i = 0;
    for (const CPageNode* n : nodes) {
        duk_push_number(ctx, n->serial);
        duk_put_prop_index(ctx, arr, i++);
    }
}

void PushUtf8(duk_context* ctx, const std::string& s) { duk_push_lstring(ctx, s.data(), s.size()); }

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
    return nullptr;
}

duk_ret_t NativeById(duk_context* ctx) {
    PushSerial(ctx, DomOf(ctx).FindById(StringArg(ctx, 0)));
    return 1;
}

duk_ret_t NativeByTag(duk_context* ctx) {
    CPageDom& dom = DomOf(ctx);
    std::vector<CPageNode*> all = dom.FindByTag(StringArg(ctx, 0));
    const CPageNode* within = NodeArg(ctx, 1);
    if (within != nullptr) {
        std::vector<CPageNode*> inside;
        for (CPageNode* n : all) {
            for (const CPageNode* p = n->parent; p != nullptr; p = p->parent) {
                if (p == within) {
                    inside.push_back(n);
                    break;
                }
            }
        }
        all.swap(inside);
    }
    PushSerials(ctx, all);
    return 1;
}

duk_ret_t NativeBody(duk_context* ctx) {
    PushSerial(ctx, DomOf(ctx).Body());
    return 1;
}

duk_ret_t NativeParent(duk_context* ctx) {
    const CPageNode* node = NodeArg(ctx, 0);
    const CPageNode* parent = node != nullptr ? node->parent : nullptr;
    PushSerial(ctx, parent != nullptr && parent->IsElement() ? parent : nullptr);
    return 1;
}

duk_ret_t NativeChildren(duk_context* ctx) {
    std::vector<CPageNode*> kids;
    if (const CPageNode* node = NodeArg(ctx, 0)) {
        for (const auto& c : node->children) {
            if (c->IsElement()) kids.push_back(c.get());
        }
    }
    PushSerials(ctx, kids);
    return 1;
}

duk_ret_t NativeGet(duk_context* ctx) {
    CPageNode* node = NodeArg(ctx, 0);
    if (node == nullptr) return 0;
    const std::string prop = StringArg(ctx, 1);
    CPageDom& dom = DomOf(ctx);
    if (prop == "innerHTML") {
        PushUtf8(ctx, dom.GetInnerHtml(node));
    } else if (prop == "innerText" || prop == "textContent") {
        PushUtf8(ctx, CPageDom::GetText(node));
    } else if (prop == "tagName") {
        std::string upper = node->name;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        PushUtf8(ctx, upper);
    } else if (const char* attr = AttributeOfProperty(prop)) {
        const std::string* v = node->FindAttribute(attr);
        PushUtf8(ctx, v != nullptr ? *v : std::string());
    } else {
        return 0;
    }
    return 1;
}

duk_ret_t NativeSet(duk_context* ctx) {
    CPageNode* node = NodeArg(ctx, 0);
    if (node == nullptr) return 0;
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
    return 0;
}

duk_ret_t NativeGetAttr(duk_context* ctx) {
    const CPageNode* node = NodeArg(ctx, 0);
    std::string name = StringArg(ctx, 1);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::string* v = node != nullptr ? node->FindAttribute(name) : nullptr;
    if (v == nullptr) {
        duk_push_null(ctx);
    } else {
        PushUtf8(ctx, *v);
    }
    return 1;
}

duk_ret_t NativeSetAttr(duk_context* ctx) {
    DomOf(ctx).SetAttribute(NodeArg(ctx, 0), StringArg(ctx, 1), StringArg(ctx, 2));
    return 0;
}

duk_ret_t NativeRemoveAttr(duk_context* ctx) {
    DomOf(ctx).RemoveAttribute(NodeArg(ctx, 0), StringArg(ctx, 1));
    return 0;
}

duk_ret_t NativeGetStyle(duk_context* ctx) {
    PushUtf8(ctx, CPageDom::GetStyleProperty(NodeArg(ctx, 0), StringArg(ctx, 1)));
    return 1;
}

duk_ret_t NativeSetStyle(duk_context* ctx) {
    DomOf(ctx).SetStyleProperty(NodeArg(ctx, 0), StringArg(ctx, 1), StringArg(ctx, 2));
    return 0;
}

// No C++ exception may cross duktape's C frames: a native that fails throws a script
// error instead.
template <duk_ret_t (*Native)(duk_context*)>
duk_ret_t Guarded(duk_context* ctx) {
    try {
        return Native(ctx);
    } catch (...) {
        return DUK_RET_ERROR;
    }
}

IPageScriptTimers* TimersOf(duk_context* ctx) {
    duk_memory_functions funcs;
    duk_get_memory_functions(ctx, &funcs);
    return static_cast<CPageScript*>(funcs.udata)->Timers();
}

bool TimerIdArg(duk_context* ctx, duk_idx_t idx, uint32_t& id) {
    if (!duk_is_number(ctx, idx)) return false;
    const double v = duk_get_number(ctx, idx);
    if (v < 1 || v > 4294967295.0) return false;
    id = static_cast<uint32_t>(v);
    return true;
}

duk_ret_t NativeSetTimer(duk_context* ctx) {
    IPageScriptTimers* timers = TimersOf(ctx);
    uint32_t id = 0;
    const double ms = duk_is_number(ctx, 1) ? duk_get_number(ctx, 1) : 0;
    const unsigned period = ms > 0 ? (ms < 0x7fffffff ? static_cast<unsigned>(ms) : 0x7fffffffu) : 0u;
    duk_push_boolean(ctx, timers != nullptr && TimerIdArg(ctx, 0, id) && timers->SetScriptTimer(id, period));
    return 1;
}

duk_ret_t NativeKillTimer(duk_context* ctx) {
    IPageScriptTimers* timers = TimersOf(ctx);
    uint32_t id = 0;
    if (timers != nullptr && TimerIdArg(ctx, 0, id)) timers->KillScriptTimer(id);
    return 0;
}

void LogScriptError(duk_context* ctx, const std::string& where) {
    std::string text = "page script: " + where + ": " + StringArg(ctx, -1) + "\n";
    ::OutputDebugStringA(text.c_str());
}

}  // namespace

CPageScript::CPageScript(CPageDom& dom, IPageScriptTimers* timers) : m_dom(dom), m_timers(timers) {
    m_ctx = duk_create_heap(nullptr, nullptr, nullptr, this, &ReportFatal);
    if (m_ctx != nullptr) InstallDom();
}

CPageScript::~CPageScript() {
    if (m_ctx != nullptr) duk_destroy_heap(m_ctx);
}

void CPageScript::InstallDom() {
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
    duk_put_prop_string(m_ctx, -2, "__qpx");
    duk_pop(m_ctx);
    Run(kBootstrap, "bootstrap");
}

bool CPageScript::Run(const std::string& source, const std::string& fileName) {
    if (m_ctx == nullptr) return false;
    duk_push_lstring(m_ctx, fileName.data(), fileName.size());
    bool ok = duk_pcompile_lstring_filename(m_ctx, 0, source.data(), source.size()) == 0;
    if (ok) ok = duk_pcall(m_ctx, 0) == DUK_EXEC_SUCCESS;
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
    bool found;
};

duk_ret_t CallUnprotected(duk_context* ctx, void* udata) {
    auto* req = static_cast<CallRequest*>(udata);
    duk_push_global_object(ctx);
    duk_get_prop_lstring(ctx, -1, req->name->data(), req->name->size());
    if (!duk_is_function(ctx, -1)) return 0;
    req->found = true;
    for (const std::string& a : *req->args) duk_push_lstring(ctx, a.data(), a.size());
    duk_call(ctx, static_cast<duk_idx_t>(req->args->size()));
    if (req->result != nullptr && !duk_is_undefined(ctx, -1)) {
        duk_size_t len = 0;
        const char* s = duk_safe_to_lstring(ctx, -1, &len);
        req->result->assign(s != nullptr ? s : "", len);
    }
    return 0;
}

duk_ret_t FireTimerUnprotected(duk_context* ctx, void* udata) {
    const uint32_t id = *static_cast<const uint32_t*>(udata);
    duk_get_global_string(ctx, "__qpxFireTimer");
    if (!duk_is_function(ctx, -1)) return 0;
    duk_push_number(ctx, id);
    duk_call(ctx, 1);
    return 0;
}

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
    duk_push_boolean(ctx, duk_to_boolean(ctx, -1));
    return 1;
}

}  // namespace

bool CPageScript::Call(const std::string& name, const std::vector<std::string>& args, std::string* result) {
    if (m_ctx == nullptr) return false;
    if (result != nullptr) result->clear();
    if (!duk_check_stack(m_ctx, static_cast<duk_idx_t>(args.size()) + 8)) return false;
    CallRequest req{&name, &args, result, false};
    const bool ok = duk_safe_call(m_ctx, &CallUnprotected, &req, 0, 1) == DUK_EXEC_SUCCESS;
    if (!ok) LogScriptError(m_ctx, name);
    duk_pop(m_ctx);
    return ok && req.found;
}

bool CPageScript::DispatchClick(const std::vector<uint32_t>& serials) {
    if (m_ctx == nullptr || serials.empty()) return true;
    bool ok = duk_safe_call(m_ctx, &DispatchUnprotected, const_cast<std::vector<uint32_t>*>(&serials), 0, 1) ==
              DUK_EXEC_SUCCESS;
    if (ok) ok = duk_get_boolean(m_ctx, -1) != 0;
    duk_pop(m_ctx);
    return ok;
}

bool CPageScript::FireTimer(uint32_t id) {
    if (m_ctx == nullptr) return false;
    const bool ok = duk_safe_call(m_ctx, &FireTimerUnprotected, &id, 0, 1) == DUK_EXEC_SUCCESS;
    if (!ok) LogScriptError(m_ctx, "timer");
    duk_pop(m_ctx);
    return ok;
}
