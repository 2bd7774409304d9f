/*
 * Walks registry trees depth first and reports text values that name a file which is gone. Scan
 * picks one walk in the process's own view or one walk per view; both end in WalkKey, which
 * handles one key and reaches its children through the virtual ScanKey or ScanKeyInView, so a
 * derived class can act at each level. The levels share the m_bStopped latch instead of passing a
 * result up: it must be cleared before a walk starts and is set again when the walk ends. Findings
 * are sorted once, after the last walk.
 */
#include "scan/categories/CategoryDeepScan.h"

#include <memory>
#include <new>
#include <vector>

#include "core/LanguageTable.h"
#include "core/SysHelpers.h"
#include "framework/RegView.h"
#include "framework/Strings.h"
#include "scan/Categories.h"
#include "scan/FileReference.h"
#include "scan/Problem.h"
#include "scan/categories/CategoryRegValues.h"

const wchar_t* const DeepScanSkipList[] = {
    L"\\windows\\currentversion\\sidebyside\\", L"\\windows\\currentversion\\component based servicing\\",
    L"currentversion\\installer\\userdata", L"\\wow6432node", L"software\\microsoft\\ctf\\",
    L"\\nativeimagesindex", L"keyboard layout\\toggle",
    L"microsoft\\windows\\currentversion\\explorer\\userassist", L"{645ff040-5081-101b-9f08-00aa002f954e}",
    L"{20d04fe0-3aea-1069-a2d8-08002b30309d}", L"{d20ea4e1-3957-11d2-a40b-0c5020524153}",
    L"{85bbd92o-42a0-1o69-a2e4-08002b30309d}", L"{21ec2o2o-3aea-1o69-a2dd-08002b30309d}",
    L"{d20ea4e1-3957-11d2-a40b-0c5020524152}", L"{ff393560-c2a7-11cf-bff4-444553540000}",
    L"{00020d75-0000-0000-c000-000000000046}", L"{00028b00-0000-0000-c000-000000000046}",
    L"{20d04fe0-3aea-1069-a2d8-08002b30309d}", L"{450d8fba-ad25-11d0-98a8-0800361b1103}",
    L"{208d2c60-3aea-1069-a2d7-08002b30309d}", L"{1f4de370-d627-11d1-ba4f-00a0c91eedba}",
    L"{7007acc7-3202-11d1-aad2-00805fc1270e}", L"{2227a280-3aea-1069-a2de-08002b30309d}",
    L"{7be9d83c-a729-4d97-b5a7-1b7313c39e0a}", L"{645ff040-5081-101b-9f08-00aa002f954e}",
    L"{e211b736-43fd-11d1-9efb-0000f8757fcd}", L"{d6277990-4c6a-11cf-8d87-00aa0060f5bf}",
    L"{48e7caab-b918-4e58-a94d-505519c795dc}", L"{7bd29e00-76c1-11cf-9dd0-00a0c9034933}",
    L"{bdeadf00-c265-11d0-bced-00a0c90ab50f}", L"{715f10eb-9e99-11d2-bfc2-00c04f990235}",
    L"software\\classes\\.", L"software\\classes\\clsid", L"software\\classes\\applications",
    L"software\\microsoft\\windows\\currentversion\\app paths", L"shellnoroam", L"common language runtime",
    L"software\\classes\\local", L"software\\classes\\typelib", L"software\\classes\\interface",
    L"windows\\shell\\bags", L"microsoft\\windows nt\\currentversion\\profilelist",
    L"{11dbb47c-a525-400b-9e80-a54615a090c0}", L"{99969a8f-27e6-4adf-ab9f-b5b5e90d4733}",
    L"opensearchfilefolderresult", L"opennewprocess", L"opennewwindow", L"opensearchfilefolderresult",
    L"wmp11.assocfile.m3u\\shell\\enqueue\\command", L"{45597c98-80f6-4549-84ff-752cf55e2d29}",
    L"delegateexecute", L"folder\\shell\\opennewwindow\\command", L"folder\\shell\\explore\\command",
    L"\\mcstore\\", L"\\sourcelist\\net", L"{1d0ffeca-edb9-4f7a-aa04-f4cab711dd35}",
    L"\\microsoft\\active setup", L"\\windows media\\wmsdk\\", L"\\app paths\\migwiz.exe",
    L"{64d5bbc6-5270-3711-aa39-31c1087af4e6}", L"\\directory\\", L"\\.jtp\\", L"\\ecmascript\\",
    L"\\javascript\\", L"\\javascript1.1\\", L"\\javascript1.2\\", L"\\javascript1.3\\", L"\\olescript\\",
    L"\\insertable\\", L"\\docobject\\", L"\\{b05f498f-4fd6-4ae6-87a4-d99e2198b737}\\", L"\\appgpfault\\",
    L"\\close\\", L"\\maximize\\", L"\\menucommand\\", L"\\menupopup\\", L"\\minimize\\", L"\\open\\",
    L"\\printcomplete.default\\", L"\\restoredown.default\\", L"\\restoreup.default\\",
    L"\\systemquestion.default\\", L"\\languageconfiguration\\", L"\\desktop slideshow\\", L"\\fax\\",
    L"\\event_config\\", L"\\remote assistance\\", L"\\gadgets\\", L"\\wfs\\",
    L"\\{f94dfe99-024c-11df-b483-806e6f6e6963}\\", L"\\tabletpc\\", L"\\windows error reporting\\",
    L"\\windows mail\\", L"\\wmsdk\\", L"\\softwareprotectionplatform\\", L"\\wisp\\", L"\\client\\",
    L"\\desktop slideshow", L"\\fth\\", L"\\identitystore\\", L"\\msdtc\\", L"\\radar\\",
    L"\\reliability analysis\\", L"\\shared tools\\", L"\\wimmount", L"\\adaptivedisplaybrightness",
    L"\\resourcetypes", L"cid.local\\", L"\\6cbb5d4607251173aa93131c80a74f6e", L"\\stickynotes\\shell",
    L"\\windows.xps", L"\\.jtp", L"\\tpg\\", L"\\virtual machine\\", L"\\peerdist\\", L"\\spp\\",
    L"\\multimedia\\", L".chesstitanssave-ms", L".freecellsave-ms", L".heartssave-ms",
    L".mahjongtitanssave-ms", L".minesweepersave-ms", L".purblepairssave-ms", L".solitairesave-ms",
    L"\\olescript", L"\\insertable", L"\\printcomplete", L"\\restoredown", L"\\restoreup",
    L"\\systemquestion", L"\\languageconfiguration", L"\\inkball", L"dontshowagain", L"\\find",
    L"\\journalnotewriter", L"\\toolbars", L"\\views", L"\\zoom", L"\\spacetool", L"\\portrait",
    L"\\stationery", L"\\correctionui", L"\\customcolors", L"\\pens", L"\\mobilepc", L"\\peernet",
    L"\\remote assistance", L"\\gadgets", L"\\{fba9a838-5e68-11dd-b051-806e6f6e6963}", L"\\app-configuration",
    L"\\54883061-2b90-4cff-a28b-45a9ddff2375", L"\\6b43bd98-416f-42b4-9be0-63386b860173",
    L"\\cb1538f1-fe8f-4a21-a994-554340c30571", L"\\7b75291d-7a37-415d-b32c-1b82a3ae3d23",
    L"\\12e17c21-532c-4a6e-8a1c-40825a736397", L"\\12e17c21-532c-4a6e-8a1c-40825a736397",
    L"\\01366d42-c04e-11d1-b1c0-00c04fc2f3ef", L"\\488091f0-bff6-11ce-9de8-00aa00a3f464",
    L"\\6407e780-7e5d-11d0-8ce6-00c04fdc877e", L"\\ced2de40-bff6-11ce-9de8-00aa00a3f464", L"\\bidinterface",
    L"\\{095b9b12-8bde-49d2-984b-bf01b4f8cdaf}", L"\\{46ae633a-032b-41cc-8fc7-e26e246e6cb8}",
    L"\\msdfmap.handler", L"\\msdfmap_vb.handler", L"\\msdfmap_vc.handler", L"\\lobby providers",
    L"\\service providers", L"\\dpnhupnp", L"\\htmlhelp\\1.x", L"\\{8cde1cc8-0d3a-4b60-99ea-27ef3d7c0174}",
    L"-11d0-", L"-11d2-", L"-11d3-", L"-11d1-", L"\\asr", L"\\store", L"\\diagnosedapplications",
    L"\\autowake", L"\\disabledsessions", L"\\trustedgateways", L"\\miscellaneous configuration",
    L"\\software explorers", L"\\appcompatflags", L"\\corruptedfilerecovery", L"\\nvcache",
    L"\\machinenamepublication", L"\\prefetcher", L"\\handlers", L"\\wbemperf", L"\\autologonchecked",
    L"\\windowsexperienceindexoeminfo", L"\\wow\\", L"\\portable devices\\devices",
    L"\\windowsanytimeupgrade", L"\\tpprnui", L"\\tpvmw32", L"\\journal\\", L"\\.spidersolitairesave-ms",
    L"\\.purbleshopsave-ms", L"\\com3\\", L"\\htmlhelp\\1.x", L"\\mmc\\nodetypes\\", L"\\sqmclient",
    L"\\wmpcd", L"\\{1ff84c3b-1140-4eb6-be38-4be618d2e7d6}", L"\\{9daa7b9d-ce5b-42ce-b942-32bbc284ac44}",
    L"\\clsidinprocserver32", L"\\{b0e28d63-52f6-4e30-992b-78ecf97268e9}",
    L"\\{00020430-0000-0000-c000-000000000046}", L"\\{43136eb0-d36c-11cf-adbc-00aa00a80033}", L"\\wdf01005",
    L"\\screen saver.", L"\\file manager", L"\\ieak", L"\\ntbackup", L"\\disabledlogonsounds",
    L"\\visual basic", L"\\{df0c6351-9bb9-11df-9cf8-806d6172696f}", L"\\themes\\lasttheme", L"\\wmsdk",
    L"\\devices", L"\\program manager", L"\\unicode program groups", L"\\cid\\",
    L"\\svcid\\ced2de40-bff6-11ce-9de8-00aa00a3f464 datafactory\\", L"\\bustypes", L"\\directplay",
    L"\\imapi", L"\\ipsec", L"\\{8cde1cc8-0d3a-4b60-99ea-27ef3d7c0174}",
    L"\\{9d5eb218-8ea3-4ee9-b120-52fc68c8d128}", L"\\{dfa38559-8b35-42ef-8b00-e8f6cbf99bc0}", L"\\mr. enigma",
    L"\\mslicensing", L"\\mplayer2", L"\\wmplayer", L"\\parameters\\general", L"\\parameters\\nddeagnt",
    L"\\parameters\\nddeapi", L"\\parameters\\netbios", L"\\pchealth\\", L"\\netbios", L"\\secure",
    L"\\lasttype1sweep", L"\\type 1 fonts", L"\\nonwindowsapp", L"\\thinprint", L"\\shellnoroam\\",
    L"\\appfixfile\\", L"\\{5a8371a3-0c6d-487b-b3c8-46d785c4c940}", L"16e13837cf4220a3f828a91632d798d8",
    L"\\ppifile", L"\\.ppi", L"\\messengerservice", L"\\applets\\", L"{73831e61-24fc-3a02-8f82-9a61237d898d}",
    L"\\microsoft\\windows\\shell", L"\\languagepack", L"\\related.desc",
    L"\\{75f599b6-0242-11df-8f49-806e6f6e6963}\\", L"\\evtfile\\", L"\\evtxfile\\", L"\\napserver\\",
    L"\\{96236a85-9dbc-11da-9e3f-0011114ae311}\\", L"\\{72d3edc2-a4c4-11d0-8533-00c04fd8d503}\\",
    L"\\.dvr-ms\\", L"\\safemode\\", L"\\netdde\\", L"\\program groups", L"\\.que\\",
    L"\\{255b3f60-829e-11cf-8d8b-00aa0060f5bf}\\", L"\\{203b1eed-db9f-40fb-87bd-1990982017d2}\\",
    L"\\{31dcbc0c-20d8-40b0-a409-f4474a942358}\\", L"\\{385a91bc-1e8a-4e4a-a7a6-f4fc1e6ca1bd}\\",
    L"\\{3918d75f-0acb-41f2-b733-92aa15bcecf6}\\", L"\\{457a23df-6f2a-4684-91d0-317fb768d87c}\\",
    L"\\{5440837f-4bff-4ae5-a1b1-7722ecc6332a}\\", L"\\{6089a37e-eb8a-482d-bd6f-f9f46904d16d}\\",
    L"\\{649eec1e-b579-4e8c-bb3b-4997f8426536}\\", L"\\{6572ee16-5fe5-4331-bb6d-76a49c56e423}\\",
    L"\\{7d4734e6-047e-41e2-aeaa-e763b4739dc4}\\", L"\\{81397204-f51a-4571-8d7b-dc030521aabd}\\",
    L"\\{8dd448e6-c188-4aed-af92-44956194eb1f}\\", L"\\{a7ee7f34-3bd1-427f-9231-f941e9b7e1fe}\\",
    L"\\{ad763fa6-3b90-41ab-bd44-4f832beee55f}\\", L"\\{b2a7fd52-301f-4348-b93a-638c6de49229}\\",
    L"\\{b5f8350b-0548-48b1-a6ee-88bd00b4a5e7}\\", L"\\{bf426f7e-7a5e-44d6-830c-a390ea9462a3}\\",
    L"\\{ce3fb1d1-02ae-4a5f-a6e9-d9f1b4073e6c}\\", L"\\{d9f6ee60-58c9-458b-88e1-2f908fd7f87c}\\",
    L"\\{f1b9284f-e9dc-4e68-9d7e-42362a59f0fd}\\", L"\\{fc48cc30-4f3e-4fa1-803b-ad0e196a83b1}\\",
    L"queueobject", L".que", L"9dbc-11da-9e3f-0011114ae311", L"{777ba812-2498-4875-933a-3067de883070}",
    L"{0f61ec39-fe82-45f2-a3f0-768b5d427102}", L"{c276ba54-f480-455b-bd51-8ab05331ffba}",
    L"{06dd38d0-d187-11cf-a80d-00c04fd74ad8}", L"{215d64d2-031c-33c7-96e3-61794cd1ee61}",
    L"{4fb2d46f-efc8-4643-bcd0-6e5bfa6a174c}", L"{bee4bfec-6683-3e67-9167-3c0cbc68f40a}",
    L"{c4f9d6eb-4fbb-3341-a582-aea37ed6da94}", L"{d3295d86-d604-11d4-a704-00c04fa137e4}",
    L"{d37e2a3e-8545-3a39-9f4f-31827c9124ab}", L"control panel\\mmcpl", L"mountpoints2\\",
    L"\\group policy management console", L"netscape\\netscape navigator", L"\\msbackupfile",
    L"\\systemfileassociations\\.eml", L"\\systemfileassociations\\.htm", L"\\systemfileassociations\\.html",
    L"\\systemfileassociations\\.mht", L"\\systemfileassociations\\.mhtml", L"\\systemfileassociations\\.nws",
    L"\\systemfileassociations\\.xml", L"\\zapfile", L"\\virtual machine", L"\\unattendsettings",
    L"\\crawlscopemanager\\", L"{b43357aa-3a6d-4d94-b56e-43c44d09e548}",
    L"{cb2f7edd-9d1f-43c1-90fc-4f52eae172a1}", L"microsoft\\wzcsvc", L"\\systemindex", L"\\downloadmanager",
    L"\\volatile", L"appevents\\schemes\\", L"microsoft\\windows\\currentversion\\app paths",
    L"microsoft\\windows\\help", L"microsoft\\windows nt\\currentversion\\fonts",
    L"microsoft\\windows\\html help", L"microsoft\\windows\\currentversion\\explorer\\fileexts",
    L"microsoft\\windows\\currentversion\\shareddlls",
    L"microsoft\\windows\\currentversion\\explorer\\menuorder\\start menu",
};
const size_t DeepScanSkipListCount = sizeof(DeepScanSkipList) / sizeof(DeepScanSkipList[0]);

bool IsDeepScanSkipped(const std::wstring& lowerPath) {
    // The search is case sensitive, so a path the caller has not lower-cased would slip past the
    // list.
    for (size_t i = 0; i < DeepScanSkipListCount; ++i)
        if (lowerPath.find(DeepScanSkipList[i]) != std::wstring::npos) return true;
    return false;
}

namespace {

const wchar_t kInitializing[] = L"Initializing...";
const wchar_t kUserProfileVariable[] = L"%userprofile%";
constexpr size_t kProfileFolderChars = 519;
constexpr size_t kMinExpandedChars = 10;

// Buffers of one level of the walk. They live on the heap: the registry may nest 512 levels
// and the walk must not run the worker out of stack.
constexpr DWORD kSubKeyNameChars = 519;
constexpr DWORD kValueNameChars = 2046;
constexpr DWORD kValueDataBytes = 4096;
// One set takes 1040 + 4096 + 4096 = 9232 bytes, and each open level keeps its own while its
// children are walked: about 4.7 million bytes at 512 levels. The name arrays are larger than the
// lengths handed to the readers, by one character for a subkey and two for a value.
struct DeepWalkBuffers {
    wchar_t subKey[kSubKeyNameChars + 1];
    wchar_t valueName[kValueNameChars + 2];
    BYTE data[kValueDataBytes];
};

bool IsDecimalDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

}  // namespace

// ---- CDeepScan

CDeepScan::CDeepScan(HKEY root, std::wstring startPath, std::wstring rootName, int nEntryType)
    : m_hRoot(root), m_strStartPath(std::move(startPath)), m_strRootName(std::move(rootName)),
      m_nEntryType(nEntryType) {}

CDeepScan::~CDeepScan() = default;

// Once a stop has been seen, the latch answers without asking IsStopped again, so the open levels
// unwind even though WalkKey ignores what its children return.
bool CDeepScan::StopSeen() {
    if (m_bStopped || IsStopped()) {
        m_bStopped = true;
        return true;
    }
    return false;
}

bool CDeepScan::IsExaminedType(HKEY root, DWORD type) const {
    if (type == REG_SZ || type == REG_EXPAND_SZ) return true;
    return type == REG_BINARY && root == HKEY_CURRENT_USER;
}

// The base walk tests the text as stored, while the all-users walk overrides this to expand the
// profile variable. What is returned here is also the text that gets reported.
std::wstring CDeepScan::PrepareValueText(const std::wstring&, std::wstring text) { return text; }

// Judges the form of the text alone, so that the file test runs only for texts that pass. Four
// characters or fewer skip the first two tests: c:\a is accepted for its backslash and colon.
bool CDeepScan::IsPathLike(const std::wstring& text, bool bValueName) {
    if (bValueName) return false;
    if (text.size() > 4) {
        const size_t scheme = text.find(L"://");
        if (scheme != std::wstring::npos && scheme >= 3 && scheme <= 6) {
            const std::wstring name = ToLower(text.substr(0, scheme));
            return name == L"res" || name == L"file";
        }
        // In c:\dir the colon is at position 1 and the text passes. In 12:\dir it is at position 2
        // and a digit stands among the first two characters, so the text is not taken for a path.
        const size_t rooted = text.find(L":\\");
        if (rooted != std::wstring::npos && rooted > 1 && (IsDecimalDigit(text[0]) || IsDecimalDigit(text[1])))
            return false;
    }
    return text.find(L'\\') != std::wstring::npos || text.find(L':') != std::wstring::npos;
}

int CDeepScan::Scan() {
    // HKEY_CURRENT_USER gets the single walk even under WOW64. Most of that tree is shared between
    // the views, so a walk per view would meet the same values twice.
    if (m_hRoot != HKEY_CURRENT_USER && IsWow64()) return ScanBothViews();
    return ScanOnce();
}

int CDeepScan::ScanOnce() {
    MakeLower(m_strStartPath);
    SetProgressText(kInitializing, true);
    if (IsStopped()) return kScanStopped;
    // The latch must be opened here, since the previous scan left it set and the walk would return
    // at its first key.
    m_bStopped = false;
    const int result = ScanKey(m_hRoot, m_strStartPath, m_strRootName);
    m_bStopped = true;
    SortProblems();
    // The result of the walk is not enough: a stop seen deep in the tree is not passed up, so
    // IsStopped is asked once more.
    return IsStopped() ? kScanStopped : result;
}

int CDeepScan::ScanBothViews() {
    MakeLower(m_strStartPath);
    SetProgressText(kInitializing, true);
    if (IsStopped()) return kScanStopped;
    m_bStopped = false;
    int result = ScanKeyInView(m_hRoot, m_strStartPath, m_strRootName, true);
    if (m_hRoot != HKEY_CURRENT_USER) {
        // What the first walk returned is not examined. The latch or a fresh stop keeps the second
        // walk from starting, and the findings then stay unsorted.
        if (IsStopped() || m_bStopped) {
            m_bStopped = true;
            return kScanStopped;
        }
        result = ScanKeyInView(m_hRoot, m_strStartPath, m_strRootName, false);
    }
    m_bStopped = true;
    SortProblems();
    return IsStopped() ? kScanStopped : result;
}

int CDeepScan::ScanKey(HKEY root, const std::wstring& path, std::wstring rootName) {
    return WalkKey(root, path, rootName, false, false);
}

int CDeepScan::ScanKeyInView(HKEY root, const std::wstring& path, std::wstring rootName, bool b64BitView) {
    return WalkKey(root, path, rootName, true, b64BitView);
}

// Examines one key in two steps, subkeys and then values, so findings in deeper keys are added
// before those of the key itself. A key that cannot be opened counts as finished and the rest of
// the walk goes on; kScanStopped is returned for a stop alone.
int CDeepScan::WalkKey(HKEY root, const std::wstring& path, const std::wstring& rootName, bool bInView,
                       bool b64BitView) {
    if (StopSeen()) return kScanStopped;
    const REGSAM access = KEY_READ | (bInView ? (b64BitView ? KEY_WOW64_64KEY : KEY_WOW64_32KEY) : 0);

    UniqueHKey key;
    if (OpenRegKey(root, path.c_str(), access, key) != ERROR_SUCCESS) return kScanFinished;
    std::unique_ptr<DeepWalkBuffers> buffers(new (std::nothrow) DeepWalkBuffers);
    // Running out of memory gives up this key and its subtree only.
    if (!buffers) return kScanFinished;

    // Subkeys first, depth first, in the order the registry enumerates them.
    for (DWORD index = 0;; ++index) {
        std::wstring name;
        if (!EnumSubKeyName(key.Get(), index, buffers->subKey, kSubKeyNameChars, name)) break;
        if (StopSeen()) return kScanStopped;
        // Without the empty case, a walk from a hive root would build \Software instead of
        // Software.
        const std::wstring child = path.empty() ? name : FormatString(L"%s\\%s", path.c_str(), name.c_str());
        if (index % 2 == 1) SetProgressText(FormatString(L"%s\\%s", rootName.c_str(), child.c_str()), false);
        // The test comes before the descent, so one match drops the whole subtree. The key a scan
        // starts from is not tested.
        if (IsDeepScanSkipped(ToLower(child))) continue;
        // The child's result is not used: a stop seen below has set the latch, and the next
        // StopSeen at this level returns.
        if (bInView)
            ScanKeyInView(root, child, rootName, b64BitView);
        else
            ScanKey(root, child, rootName);
    }

    UniqueHKey values;
    // Opened anew after the descent, which can take long; a key deleted in the meantime ends its
    // level here.
    if (OpenRegKey(root, path.c_str(), access, values) != ERROR_SUCCESS) return kScanFinished;
    const DWORD count = QueryValueCount(values.Get());
    const std::wstring problemKey = rootName + L"\\" + path;
    for (DWORD index = 0; index < count; ++index) {
        if (StopSeen()) return kScanStopped;
        std::wstring name;
        DWORD type = 0;
        DWORD size = 0;
        const LONG rc = ProbeValue(values.Get(), index, buffers->valueName, kValueNameChars, name, type, size);
        // The count was taken before the loop, so the values can run out early if another program
        // deletes some.
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // Each of these conditions costs one value, not the key: a failed probe, a type that is
        // not examined, and data above the size limit, which has to be sorted out before anything
        // is read into the fixed buffer.
        if (rc != ERROR_SUCCESS || size > kWalkMaxValueDataBytes || !IsExaminedType(root, type)) continue;
        DWORD got = 0;
        if (!ReadValueData(values.Get(), name, buffers->data, size, type, got)) continue;
        if (StopSeen()) return kScanStopped;
        // Sizes are in bytes. An empty string stored with its terminator has 2 and is passed over;
        // a single character with its terminator has 4.
        if (got < 3) continue;
        // Only the bytes this value really holds are text: a string stored without its
        // terminator, or binary data, ends where the value ends.
        const std::wstring text = PrepareValueText(path, RegDataToText(buffers->data, got));
        if (!IsPathLike(text, false)) continue;
        if (!IsFileReferenceMissing(this, text, true, true, true, false, false, false, false)) continue;
        // The 32-bit flag is 1 only in the 32-bit walk; the 64-bit walk and the walk in the
        // process's own view report 0.
        int added = AddProblem(bInView && !b64BitView ? 1 : 0, m_nEntryType, this, problemKey, name, text,
                               std::wstring());
        AddDetail(added, GetLangString(kMissingFileLangKey, kLangSection) + text);
    }
    // What this level holds is released before the key is checked for emptiness, a call that gets
    // root and path rather than a handle.
    values.Reset();
    key.Reset();
    buffers.reset();

    CheckEmptyKey(root, path, bInView && b64BitView, std::vector<std::wstring>(), false);
    return kScanFinished;
}

// ---- the classes

CDeepScanLM::CDeepScanLM() : CDeepScan(HKEY_LOCAL_MACHINE, L"SOFTWARE", L"HKEY_LOCAL_MACHINE", kProblemTypeDeepScanLM) {}

CDeepScanAU::CDeepScanAU() : CDeepScan(HKEY_USERS, std::wstring(), L"HKEY_USERS", kProblemTypeDeepScanCU) {}
CDeepScanAU::~CDeepScanAU() = default;

// Stays with the single walk even under WOW64. The base Scan would go through ScanKeyInView, which
// this class does not override, and m_strCurrentSid would not be kept up to date.
int CDeepScanAU::Scan() { return ScanOnce(); }

int CDeepScanAU::ScanKey(HKEY root, const std::wstring& path, std::wstring rootName) {
    // The first part of a path below HKEY_USERS names the user's hive: S-1-5-18\Software gives
    // s-1-5-18, the form used as the key of m_mapProfiles. At the root itself the path is empty,
    // and so is the identifier.
    const size_t slash = path.find(L'\\');
    m_strCurrentSid = ToLower(slash == std::wstring::npos ? path : path.substr(0, slash));
    return WalkKey(root, path, rootName, false, false);
}

bool CDeepScanAU::IsExaminedType(HKEY, DWORD type) const { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::wstring CDeepScanAU::PrepareValueText(const std::wstring&, std::wstring text) { return ExpandUserProfile(text); }

std::wstring CDeepScanAU::ExpandUserProfile(const std::wstring& text) const {
    if (text.size() < kMinExpandedChars) return text;
    std::wstring lower = ToLower(text);
    const size_t at = lower.find(kUserProfileVariable);
    if (at == std::wstring::npos) return lower;
    auto found = m_mapProfiles.find(m_strCurrentSid);
    if (found == m_mapProfiles.end()) return lower;
    wchar_t expanded[kProfileFolderChars + 1] = {};
    DWORD length = ExpandEnvironmentStringsW(found->second.c_str(), expanded, kProfileFolderChars);
    // The stored folder may itself hold variables. The call returns 0 on failure and a length
    // above the buffer size when the result does not fit; the folder then goes in as it is stored.
    std::wstring folder = (length > 0 && length <= kProfileFolderChars) ? std::wstring(expanded) : found->second;
    lower.replace(at, wcslen(kUserProfileVariable), folder);
    return lower;
}

CDeepScanCU::CDeepScanCU() : CDeepScan(HKEY_CURRENT_USER, std::wstring(), L"HKEY_CURRENT_USER", kProblemTypeDeepScanCU) {}
CDeepScanCU::~CDeepScanCU() = default;

int CDeepScanCU::Scan() { return CDeepScan::Scan(); }

void CDeepScanCU::BindContext(HANDLE* pStopEvent, BackupHolder* pBackupHolder) {
    CCategory::BindContext(pStopEvent, pBackupHolder);
    m_AllUsers.BindContext(pStopEvent, pBackupHolder);
}

std::unique_ptr<CCategory> CreateDeepScanLMCategory() { return std::make_unique<CDeepScanLM>(); }
std::unique_ptr<CCategory> CreateDeepScanCUCategory() { return std::make_unique<CDeepScanCU>(); }
