#include "scan/ProtectedLists.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "core/SysHelpers.h"
#include "framework/Lock.h"
#include "framework/Strings.h"

namespace {

// ---- Paths ----
// System files, files of the system's own start-up and hives, installer and uninstaller
// programs of other products, and files of products whose registrations are theirs to keep.
const wchar_t* const kProtectedFileNames[] = {
    L"ntldr", L"ntdetect.com", L"ntdll.dll", L"ntoskrnl.exe", L"svchost.exe", L"lsass.exe", L"services.exe",
    L"csrss.exe", L"smss.exe", L"boot.ini", L"bootsect.dos", L"io.sys", L"msdos.sys", L"command.com",
    L"config\\software", L"config\\system", L"ntuser.dat", L"ntuser.dat.log", L"ntuser.ini", L"explorer.exe",
    L"system.dat", L"user.dat", L"classes.dat", L"drvspace.bin", L"protocol.ini", L"win.ini", L"system.ini",
    L"win.com", L"program.ini", L"dosprmpt.pif", L"win386.swp", L"pagefile.sys", L"hiberfile.sys",
    L"config.sys", L"autoexec.bat", L"wz.pif", L"passwd.log", L"oakley.log", L"ssl.log", L"usrclass.dat",
    L"usrclass.dat.log", L"cleanup.log", L"desktop.ini", L"userdiff.log", L"userdiff", L"tempkey.log",
    L"system.sav", L"system.log", L"software.sav", L"software.log", L"security.log", L"sam.log",
    L"default.sav", L"default.log", L"sysevent.evt", L"appevent.evt", L"secevent.evt", L"\\security",
    L"\\.default", L"winnt32.log", L"h32log.txt", L"objects.data", L"outlook.srs", L"extend.dat", L"scan.dat",
    L"outlook.pst", L"index.dat", L"normal.dot", L"schedlog.txt", L"setup.exe", L"unwise.exe", L"install.log",
    L"uninstall.exe", L"uninstall.ini", L"uninstal.exe", L"uninstal.ini", L"uninst.isu", L"unins000.exe",
    L"unins000.dat", L"unins001.exe", L"unins001.dat", L"unwise32.exe", L"setup.in", L"schedlgu.txt",
    L"netlogon.chg", L"userinit.exe", L"data.bak", L".~nt", L"bootlog.prv", L"chklist.dll", L"chklist.exe",
    L"chklist.com", L"chklist.bat", L"chklist.txt", L"chklist.doc", L"edb.chk", L"data.sav", L"w95undo.ini",
    L".myd", L"control.ini", L".prn", L".met", L".slt", L".sbd", L"assemblyinfo", L"unins", L"mplay32.exe",
    L"misc.exe", L"pkmres.dll", L"nwiz.exe", L"mobsync.exe", L"onecare live", L"onecare protection",
    L"protection service", L"microsoft money", L"vpngui.exe", L"abbyy finereader", L"moh.exe", L"netwaiting",
    L"bvrp software", L"\\sdnt", L"\\sdhp", L"imfprint", L"\\imf32", L"\\usbmon", L"\\usbprint", L"\\hp",
    L"\\ibm", L"\\dell", L"\\acer", L"\\lenovo", L"\\toshiba", L"\\canon", L"\\panasonic", L"rundll32.exe",
    L"encarta", L"msworld6.exe", L"msenvmui.dll", L"windows mail", L"typing pal", L"\\ulead\\", L"\\corel\\",
    L"photoimpact", L"\\cyberlink", L"\\webroot", L"\\symantec shared", L"sevinst.exe", L"\\image-line\\",
    L"corel painter", L"\\progecad", L"\\adobe\\pagemaker", L"\\yahoo!\\", L"yinsth~1.dll",
    L"ashampoo\\ashampoo", L"\\microsoft shared\\", L"\\dynacom", L"\\zone labs\\", L"\\f-secure\\",
    L"\\grisoft\\", L"\\kaspersky lab\\", L"\\trend micro\\", L"\\panda security\\", L"\\panda software\\",
    L"\\mcafee\\", L"\\bulletproofsoft\\", L"\\softwin\\", L"\\ca\\", L"\\norman\\", L"\\agnitum\\",
    L"\\bullguard software\\", L"\\cafecupplatinum\\", L"intuit", L"quickbook", L"turbotax",
    L"\\trillian\\plugins\\", L"advapi32.dll", L"windowspowershell", L"\\resumegrabber.exe", L"citrix",
    L"\\avg\\", L"\\ipod\\", L"\\microsoft small business\\", L"\\office accounting",
    L"\\business contact manager\\", L"\\hp\\digital imaging\\", L"\\google\\",
    L"\\microsoft.analysisservices", L"\\ria", L"\\thomson reuters", L"\\ria group", L"\\riagroup",
    L"axdb.dll", L"addwfpdkcommon.dll", L"addwfpdkeplotrenderer.dll", L"acmpolygoncom.dll", L"csp16.dll",
    L"cao16.dll", L"acscenecom.dll", L"acproject18.dll", L"wscommcntrui1.dll", L"acsmcomponents.dll",
    L"acinetui.dll", L"acstdstyle.dll", L"acstmgr.dll", L"acstlay.dll", L"acstltype.dll", L"acsttstyle.dll",
    L"adcomfolderwatch.dll", L"addwfpdkeplotcommon.dll", L"adftp.dll", L"aceditspinatl.dll",
    L"acetransmit.dll", L"autocad", L"featureentitycom.dll", L"diagengine.dll", L"gwsetransmit.dll",
    L"mgpsdfexportimport.dll", L"ppmapcontrols.dll", L"diagengineps.dll", L"actc.dll",
    L"windows6.0-kb952627-x86(1).msu", L"windows6.0-kb970203-x86.msu", L"x86fre_grmrsat_msu.msu",
    L"content.outlook", L"ntbackup.exe", L"layout.ini", L"ixp657.tmp", L"google",
    L"start menu\\programs\\administrative tools", L"start menu\\programs\\acces",
    L"start menu\\programs\\games", L"mscoree.dll", L"vcbrequestor.dll", L"ole2disp.dll",
    L"contentpackagesactivationhandler.exe", L"\\vmware\\", L"{4433f8fe-a2c6-4987-9c46-0d27bbd50921}",
    L"{d9d26565-b430-46ce-84fd-0545febc8ef9}", L"datastore.edb", L"registry.pol", L"ntuser.pol",
    L"\\grouppolicy\\", L"softwaredistribution\\datastore", L"\\sysvol\\sysvol", L"\\dhcp", L"\\dns",
    L"\\wins", L"\\sysvol\\staging", L"\\watchtower", L"\\imesh", L"\\search results toolbar",
};

// Folders of the system, of installers, of security products and of products that keep
// files a scan must not judge. Two parts: the entries that stood around three further ones
// (which this program does not carry).
const wchar_t* const kProtectedFolderWordsFirst[] = {
    L"\\safeit security", L"\\brother", L"\\lavasoft", L"\\pctools", L"\\webroot", L"\\zoombli",
    L"\\softwareonline", L"\\xeriton", L"\\connection wizard", L"\\downloaded program files",
    L"\\driver cache", L"\\lastgood", L"\\pchealth", L"\\prefatch", L"\\registeredpackages",
    L"\\offline web pages", L"\\repair", L"\\security", L"\\config.msi", L"\\program files\\microsoft office",
    L"\\microsoft office\\", L"\\system volume information", L"\\system32\\dllcache",
    L"program files\\uninstall information", L"\\sendto", L"\\i386", L"\\application data", L"\\quarantine",
    L"\\temporary internet files", L"ntuninstall", L"\\assembly", L"\\microsoft.net",
    L"\\installshield installation information", L"\\servicepackfiles", L"\\system32\\config",
    L"\\system32\\driver", L"\\inetpub", L"windows\\inf", L"winnt\\inf", L"\\asp.net_", L"\\asp.net",
    L".netframework", L"\\.net clr", L"\\options\\install", L"\\msocache", L":\\recycle", L":\\recycler",
    L":\\recycled", L":\\_restore", L":\\system volume information", L"symantec shared\\virusdefs",
    L"\\paprport\\data", L"chaos32", L"\\resources\\themes", L"\\system32\\security", L"\\system32\\catroot",
    L"\\windows\\security", L"\\winnt\\security", L"\\system32\\usmt", L"\\office\\data", L"office\\templates",
    L"\\content.ie5", L"\\microsoft\\office\\", L"\\microsoft\\templates\\",
    L"\\system32\\config\\systemprofile", L"\\vbox\\", L"\\microsoft\\outlook", L"\\assembly\\",
    L"\\microsoft.net\\framework\\", L"\\norton antivirus\\", L"\\quarantine\\",
};

const wchar_t* const kProtectedFolderWordsLast[] = {
    L"\\system32\\drivers\\", L"\\local settings\\application data\\identities\\", L"\\microsoft\\address",
    L"\\backup", L"\\application data\\m", L"\\application data\\r", L"\\identities\\{", L"\\opera7\\profile",
    L"\\opera7\\mail", L"\\opera\\profile", L"\\opera\\mail", L"\\system32\\ntmsdata\\",
    L"\\system32\\msdtc\\", L"\\system32\\catroot2\\", L"\\repair\\", L"\\csc\\", L"\\registration\\",
    L"\\all users\\drm\\", L"\\winsxs", L"%windir%\\tracing", L"%windir%\\web", L"\\mcafee", L"navw32",
    L"msocache", L"\\servicepackfiles\\", L"microsoft office", L"microsoft.net", L"\\syswow64\\config",
    L"\\syswow64\\driver", L"\\system\\driver", L".net clr", L"rundll32", L"incredimail", L"winhlp32",
    L"yahoo", L"msimn", L"symantec", L"norton", L"\\network associates\\", L"symevent", L"\\pki\\",
    L"\\laplink", L"\\visual studio 2005\\settings", L"\\intel\\wireless", L"\\openmg jukebox",
    L"\\personal audio driver", L"\\sonicstage", L"\\omgsetup", L"\\sony corporation",
    L"\\openmg secure module", L"\\wbemcomlocator", L"\\sonicext.tmp", L"\\sony", L"\\sony shared",
    L"kaspersky", L"newtech infosystems", L"\\nti", L"muvee technologies", L"zonelabs", L"zone labs", L"cisco",
    L"webroot", L"data fellows", L"datafellows", L"f-secure", L"microsoft p", L"microsoft d", L"ulead",
    L"\\bitdefender", L"abbyy finereader", L"\\ws_ftp", L"\\ad-aware", L"\\twain_32\\brm", L"\\twain_32\\brw",
    L"\\twain_32\\brs", L"\\twain_32\\brt", L"\\hewlett", L"\\limewire", L"\\fedex", L"encarta",
    L"\\nethood\\", L"\\printhood\\", L"brother\\", L"\\schcache\\", L"\\ria", L"\\thomson reuters",
    L"\\ria group", L"\\riagroup", L"\\oem links",
};

// ---- Keys ----
// Each entry protects every key whose text contains it. The areas the categories exist to
// clean (Run, App Paths, Uninstall, SharedDLLs, Help, Fonts, the history lists, AppEvents,
// MenuOrder, the class registrations in general) are deliberately not named here: what is
// protected below is what Windows and the shell need, whatever a scan concludes about it.
const wchar_t* const kProtectedKeys[] = {
    // Identifiers of the base COM and OLE interfaces (objbase.h, oleidl.h, ocidl.h, oaidl.h).
    L"{00000000-0000-0000-c000-000000000046}",  // IUnknown
    L"{00000001-0000-0000-c000-000000000046}",  // IClassFactory
    L"{00000002-0000-0000-c000-000000000046}",  // IMalloc
    L"{00000003-0000-0000-c000-000000000046}",  // IMarshal
    L"{0000000b-0000-0000-c000-000000000046}",  // IStorage
    L"{0000000c-0000-0000-c000-000000000046}",  // IStream
    L"{00000100-0000-0000-c000-000000000046}",  // IEnumUnknown
    L"{00000101-0000-0000-c000-000000000046}",  // IEnumString
    L"{00000103-0000-0000-c000-000000000046}",  // IEnumFORMATETC
    L"{00000109-0000-0000-c000-000000000046}",  // IPersistStream
    L"{0000010a-0000-0000-c000-000000000046}",  // IPersistStorage
    L"{0000010b-0000-0000-c000-000000000046}",  // IPersistFile
    L"{0000010c-0000-0000-c000-000000000046}",  // IPersist
    L"{0000010e-0000-0000-c000-000000000046}",  // IDataObject
    L"{00000112-0000-0000-c000-000000000046}",  // IOleObject
    L"{00000114-0000-0000-c000-000000000046}",  // IOleWindow
    L"{00000118-0000-0000-c000-000000000046}",  // IOleClientSite
    L"{0000011b-0000-0000-c000-000000000046}",  // IOleContainer
    L"{00000121-0000-0000-c000-000000000046}",  // IDropSource
    L"{00000122-0000-0000-c000-000000000046}",  // IDropTarget
    L"{00000303-0000-0000-c000-000000000046}",  // file moniker
    L"{00000304-0000-0000-c000-000000000046}",  // item moniker
    L"{00000305-0000-0000-c000-000000000046}",  // anti-moniker
    L"{00000309-0000-0000-c000-000000000046}",  // composite moniker
    L"{0000031a-0000-0000-c000-000000000046}",  // class moniker
    L"{00020400-0000-0000-c000-000000000046}",  // IDispatch
    L"{00020401-0000-0000-c000-000000000046}",  // ITypeInfo
    L"{00020402-0000-0000-c000-000000000046}",  // ITypeLib
    L"{00020403-0000-0000-c000-000000000046}",  // ITypeComp
    L"{00020404-0000-0000-c000-000000000046}",  // IEnumVARIANT
    L"{00020420-0000-0000-c000-000000000046}",  // PSDispatch
    L"{00020424-0000-0000-c000-000000000046}",  // PSOAInterface
    L"{00020430-0000-0000-c000-000000000046}",  // OLE Automation type library (stdole)
    L"{0002e000-0000-0000-c000-000000000046}",  // IEnumGUID
    L"{0002e005-0000-0000-c000-000000000046}",  // component categories manager
    L"{b196b283-bab4-101a-b69c-00aa00341d07}",  // IProvideClassInfo
    L"{b196b284-bab4-101a-b69c-00aa00341d07}",  // IConnectionPointContainer
    L"{b196b286-bab4-101a-b69c-00aa00341d07}",  // IConnectionPoint
    L"{00022603-0000-0000-c000-000000000046}",
    // The shell's interfaces and classes (shlobj.h, shobjidl.h).
    L"{00021400-0000-0000-c000-000000000046}",  // the desktop
    L"{00021401-0000-0000-c000-000000000046}",  // shell link (lnkfile)
    L"{000214e4-0000-0000-c000-000000000046}",  // IContextMenu
    L"{000214e5-0000-0000-c000-000000000046}",  // IShellIcon
    L"{000214e6-0000-0000-c000-000000000046}",  // IShellFolder
    L"{000214e8-0000-0000-c000-000000000046}",  // IShellExtInit
    L"{000214e9-0000-0000-c000-000000000046}",  // IShellPropSheetExt
    L"{000214eb-0000-0000-c000-000000000046}",  // IExtractIconA
    L"{000214ee-0000-0000-c000-000000000046}",  // IShellLinkA
    L"{000214f9-0000-0000-c000-000000000046}",  // IShellLinkW
    L"{000214fa-0000-0000-c000-000000000046}",  // IExtractIconW
    L"{00021500-0000-0000-c000-000000000046}",  // IQueryInfo
    L"{00021492-0000-0000-c000-000000000046}",  // band categories
    L"{00021493-0000-0000-c000-000000000046}",
    L"{00021494-0000-0000-c000-000000000046}",
    L"{20d04fe0-3aea-1069-a2d8-08002b30309d}",  // Computer
    L"{645ff040-5081-101b-9f08-00aa002f954e}",  // Recycle Bin
    L"{208d2c60-3aea-1069-a2d7-08002b30309d}",  // network places
    L"{21ec2020-3aea-1069-a2dd-08002b30309d}",  // Control Panel
    L"{26ee0668-a00a-44d7-9371-beb064c98683}",  // Control Panel (category view)
    L"{2227a280-3aea-1069-a2de-08002b30309d}",  // printers
    L"{450d8fba-ad25-11d0-98a8-0800361b1103}",  // Documents
    L"{871c5380-42a0-1069-a2ea-08002b30309d}",  // the browser on the desktop
    L"{59031a47-3f72-44a7-89c5-5595fe6b30ee}",  // the user's files
    L"{031e4825-7b94-4dc3-b131-e946b44c8dd5}",  // libraries
    L"{f02c1a0d-be21-4350-88b0-7367fc96ef3c}",  // network
    L"{7007acc7-3202-11d1-aad2-00805fc1270e}",  // network connections
    L"{992cffa0-f557-101a-88ec-00dd010ccc48}",  // network connections (older)
    L"{d20ea4e1-3957-11d2-a40b-0c5020524153}",  // administrative tools
    L"{d6277990-4c6a-11cf-8d87-00aa0060f5bf}",  // scheduled tasks
    L"{bd84b380-8ca2-1069-ab1d-08000948f534}",  // the fonts folder
    L"{ed228fdf-9ea8-4870-83b1-96b02cfe0d52}",  // games
    L"{4336a54d-038b-4685-ab02-99bb52d3fb8b}",  // the public folder
    L"{679f85cb-0220-4080-b29b-5540cc05aab6}",  // quick access
    L"{018d5c66-4533-4307-9b53-224de2ed1fe6}",  // the cloud files folder
    L"{0db7e03f-fc29-4dc6-9020-ff41b59e513a}",  // the 3D objects folder
    L"{b4bfcc3a-db2c-424c-b029-7fe99a87c641}",  // known folder: desktop
    L"{374de290-123f-4565-9164-39c4925e467b}",  // known folder: downloads
    L"{d3162b92-9365-467a-956b-92703aca08af}",  // the documents of the computer folder
    L"{088e3905-0323-4b02-9826-5d99428e115f}",  // downloads
    L"{24ad3ad4-a569-4530-98e1-ab02f9417aa8}",  // pictures
    L"{3dfdf296-dbec-4fb4-81d1-6a3438bcf4de}",  // music
    L"{f86fa3ab-70d2-4fc7-9c99-fcbf05467f3a}",  // videos
    L"{1cf1260c-4dd0-4ebb-811f-33c572699fde}",
    L"{3add1653-eb32-4cb0-bbd7-dfa0abb5acca}",
    L"{a0953c92-50dc-43bf-be83-3742fed03c9c}",
    L"{0afaced1-e828-11d1-9187-b532f1e9575d}",  // folder shortcut
    L"{9e56be60-c50f-11cf-9a2c-00a0c90a90ce}",  // mail recipient (Send To)
    L"{888dca60-fc0a-11cf-8f0f-00c04fd7d062}",  // compressed folder (Send To)
    L"{e88dcce0-b7b3-11d1-a9f0-00aa0060fa31}",  // compressed folder
    L"{fbf23b40-e3f0-101b-8488-00aa003e56f8}",  // internet shortcut
    L"{a2a9545d-a0c2-42b4-9708-a0b2badd77c8}",  // pin to the start menu
    L"{90aa3a4e-1cba-4233-b8bb-535773d48449}",  // pin to the taskbar
    L"{f3364ba0-65b9-11ce-a9ba-00aa004ae837}",  // file-system folder
    L"{0e5aae11-a475-4c5b-ab00-c66de400274e}",  // file-system folder
    L"{13709620-c279-11ce-a49e-444553540000}",  // shell automation
    L"{9ba05972-f6a8-11cf-a442-00a0c90a8f39}",  // shell windows
    L"{c08afd90-f2a1-11d1-8455-00a0c91f3880}",  // shell browser window
    // The browser control, the script hosts and their libraries.
    L"{8856f961-340a-11d0-a96b-00c04fd705a2}",  // web browser control
    L"{0002df01-0000-0000-c000-000000000046}",  // browser application
    L"{25336920-03f9-11cf-8fd0-00aa00686f13}",  // HTML document
    L"{eab22ac0-30c1-11cf-a7eb-0000c05bae0b}",  // internet controls type library
    L"{3050f1c5-98b5-11cf-bb82-00aa00bdce0b}",  // HTML object library
    L"{50a7e9b0-70ef-11d1-b75a-00a0c90564fe}",  // shell controls type library
    L"{72c24dd5-d70a-438b-8a42-98424b88afb8}",  // script host shell object
    L"{f935dc22-1cf0-11d0-adb9-00c04fd58a0b}",
    L"{0d43fe01-f093-11cf-8940-00a0c9054228}",  // file system object
    L"{ee09b103-97e0-11cf-978f-00a02463e06f}",  // dictionary
    L"{420b2830-e718-11cf-893d-00a0c9054228}",  // scripting runtime type library
    L"{b54f3741-5b07-11cf-a4b0-00aa004a55e8}",  // VBScript engine
    L"{f414c260-6ac0-11cf-b6d1-00aa00bbbb58}",  // JScript engine
    // Component categories.
    L"{7dd95801-9882-11cf-9fa9-00aa006c42c4}",  // safe for scripting
    L"{7dd95802-9882-11cf-9fa9-00aa006c42c4}",  // safe for initialising
    L"{40fc6ed4-2438-11cf-a3db-080036f12502}",  // controls
    L"{40fc6ed5-2438-11cf-a3db-080036f12502}",  // programmable
    L"{62c8fe65-4ebb-45e7-b440-6e39b2cdbf29}",  // .NET category
    // System services reached through COM.
    L"{000c1090-0000-0000-c000-000000000046}",  // Windows Installer automation
    L"{000c1092-0000-0000-c000-000000000046}",  // its type library
    L"{4590f811-1d3a-11d0-891f-00aa004b2e24}",  // WMI locator
    L"{8bc3f05e-d86b-11d0-a075-00c04fb68820}",  // WMI moniker
    L"{565783c6-cb41-11d1-8b02-00600806d9b6}",  // WMI scripting type library
    L"{4991d34b-80a1-4291-83b6-3328366b9097}",  // background transfer
    L"{148bd52a-a2ab-11ce-b11f-00aa00530503}",  // task scheduler
    L"{0f87369f-a4e5-4cfc-bd3e-73e6154572dd}",  // task scheduler 2.0
    L"{4cb43d7f-7eee-4906-8698-60da1c38f2fe}",  // Windows Update session
    L"{09a47860-11b0-4da5-afa5-26d86198a780}",  // the system's malware scan menu entry
    L"{bed7f4ea-1a96-11d2-8f08-00a0c9a6186d}",  // .NET core library
    L"{000204ef-0000-0000-c000-000000000046}",  // Visual Basic for Applications
    L"{ea544a21-c82d-11d1-a3e4-00a0c90aea82}",  // Visual Basic 6 run time
    L"{831fdd16-0c5c-11d2-a9fc-0000f8754da1}",  // common controls 6.0
    L"{6b7e6392-850a-101b-afc0-4210102a8da7}",  // common controls 5.0
    L"{00000200-0000-0010-8000-00aa006d2ea4}",  // data objects 2.0
    L"{2a75196c-d9eb-4129-b803-931327f72d5c}",  // data objects 2.8
    // Office automation entry points: other programs start Office through them.
    L"{00024500-0000-0000-c000-000000000046}",
    L"{000209ff-0000-0000-c000-000000000046}",
    L"{0006f03a-0000-0000-c000-000000000046}",
    // Kept with a trailing blank as it was written; the stored entry has none.
    L"{dfeaf541-f3e1-4c24-acac-99c30715084a} ",

    // Identifiers with a version or a backslash.
    L"{c7cb459a-7261-4ae6-a87a-17041ee98a40}\\18.0\\",
    L"{41738eea-442f-477f-92cf-2889bd6cd7e7}\\1.0\\",
    L"{00020430-0000-0000-c000-000000000046}\\2.0",
    L"{50a7e9b0-70ef-11d1-b75a-00a0c90564fe}\\1.0",
    L"{420b2830-e718-11cf-893d-00a0c9054228}\\1.0",

    // Identifiers without braces.
    L"f0c3e5d1-1ade-321e-8167-68ef0de699a5",

    // Packed installer codes and key paths that hold an identifier.
    L"4b7fc59380eb6514791eaea175f0ea77",
    L"installer\\components\\b4ae92cc2cb71d119a12000a9ce1a22a",
    L"clsid\\{00e9f275-1525-4fd3-8cee-6baf5b4a4b4a}",

    // Identifier fragments: every identifier with one of these groups.
    L"-11d0-",
    L"-11d1-",
    L"-11d2-",
    L"-11d3-",
    L"{9efbf860",
    L"{000214",                        // the shell's interfaces
    L"{3050f",                         // the HTML engine's interfaces
    L"-0000-0000-c000-000000000046}",  // the system's own COM range
    L"-08002b30309d}",                 // the shell's namespace folders

    // File names: the system's own programs and libraries. Also the value names of the
    // shared-file counters, which are file paths.
    L"explorer.exe", L"iexplore.exe", L"winword.exe", L"excel.exe", L"outlook.exe", L"powerpnt.exe",
    L"msaccess.exe", L"rundll32.exe", L"regsvr32.exe", L"msiexec.exe", L"svchost.exe", L"userinit.exe",
    L"winlogon.exe", L"lsass.exe", L"csrss.exe", L"smss.exe", L"services.exe", L"spoolsv.exe",
    L"taskmgr.exe", L"cmd.exe", L"notepad.exe", L"mshta.exe", L"wscript.exe", L"cscript.exe",
    L"control.exe", L"hh.exe", L"wmplayer.exe", L"mspaint.exe", L"wordpad.exe", L"conhost.exe",
    L"dwm.exe", L"ntdll.dll", L"kernel32.dll", L"user32.dll", L"gdi32.dll", L"advapi32.dll",
    L"shell32.dll", L"shlwapi.dll", L"ole32.dll", L"oleaut32.dll", L"olepro32.dll", L"rpcrt4.dll",
    L"comctl32.dll", L"comdlg32.dll", L"msvcrt.dll", L"mfc42.dll", L"msvcp60.dll", L"gdiplus.dll",
    L"shdocvw.dll", L"ieframe.dll", L"mshtml.dll", L"urlmon.dll", L"wininet.dll", L"browseui.dll",
    L"actxprxy.dll", L"msi.dll", L"sfc.dll", L"mscoree.dll", L"propsys.dll", L"scrrun.dll",
    L"vbscript.dll", L"jscript.dll", L"wshom.ocx", L"msxml3.dll", L"msxml6.dll", L"riched20.dll",
    L"riched32.dll", L"msvbvm60.dll", L"mscomctl.ocx", L"comctl32.ocx", L"asycfilt.dll",
    L"stdole2.tlb", L"stdole32.tlb", L"msado15.dll", L"dbghelp.dll", L"sysdm.cpl", L"desk.cpl",
    L"appwiz.cpl", L"ncpa.cpl", L"inetcpl.cpl", L"main.cpl", L"mmsys.cpl", L"timedate.cpl",
    L"powercfg.cpl",

    // The system's own areas.
    L"system\\currentcontrolset\\services",
    L"currentcontrolset\\control",
    L"currentcontrolset\\enum",
    L"currentcontrolset\\hardware profiles",
    L"controlset001\\enum",
    L"system\\controlset001",
    L"system\\controlset002",
    L"system\\controlset003",
    L"system\\mounteddevices",
    L"system\\select",
    L"system\\setup",
    L"system\\driverdatabase",
    L"\\environment",
    L"session manager\\environment",
    L"software\\policies",
    L"software\\wow6432node\\policies",
    L"\\image file execution options\\",
    L"software\\microsoft\\windows nt\\currentversion\\aedebug",
    L"software\\microsoft\\windows nt\\currentversion\\winlogon",
    L"software\\microsoft\\windows nt\\currentversion\\windows",
    L"software\\microsoft\\windows nt\\currentversion\\svchost",
    L"software\\microsoft\\windows nt\\currentversion\\drivers32",
    L"software\\microsoft\\windows nt\\currentversion\\appcompatflags",
    L"software\\microsoft\\windows nt\\currentversion\\perflib",
    L"software\\microsoft\\windows nt\\currentversion\\time zones",
    L"software\\microsoft\\windows nt\\currentversion\\networkcards",
    L"software\\microsoft\\windows nt\\currentversion\\print",
    L"software\\microsoft\\windows nt\\currentversion\\ports",
    L"software\\microsoft\\windows nt\\currentversion\\schedule",
    L"software\\microsoft\\windows nt\\currentversion\\compatibility32",
    L"\\softwareprotectionplatform\\",
    L"microsoft\\windows\\currentversion\\explorer\\menuorder\\start menu2\\programs\\accessories",
    L"software\\microsoft\\windows\\currentversion\\setup",
    L"software\\microsoft\\windows\\currentversion\\policies",
    L"software\\microsoft\\windows\\currentversion\\group policy",
    L"software\\microsoft\\windows\\currentversion\\authentication",
    L"software\\microsoft\\windows\\currentversion\\component based servicing",
    L"software\\microsoft\\windows\\currentversion\\sidebyside",
    L"software\\microsoft\\windows\\currentversion\\internet settings",
    L"software\\microsoft\\windows\\currentversion\\wintrust",
    L"software\\microsoft\\windows\\currentversion\\shellcompatibility",
    L"software\\microsoft\\windows\\currentversion\\telephony",
    L"software\\microsoft\\windows\\currentversion\\appx",
    L"software\\microsoft\\windows\\currentversion\\mmdevices",
    L"software\\microsoft\\windows\\currentversion\\control panel\\cpls",
    L"\\explorer\\shell folders",
    L"\\explorer\\user shell folders",
    L"\\explorer\\folderdescriptions",
    L"\\explorer\\desktop\\namespace",
    L"\\explorer\\mycomputer\\namespace",
    L"\\explorer\\controlpanel\\namespace",
    L"\\explorer\\networkneighborhood\\namespace",
    L"\\explorer\\shellexecutehooks",
    L"\\explorer\\shelliconoverlayidentifiers",
    L"\\explorer\\volumecaches",
    L"\\explorer\\autoplayhandlers",
    L"\\explorer\\advanced",
    L"\\shell extensions\\blocked",
    L"software\\microsoft\\active setup",
    L"software\\microsoft\\advanced inf setup",
    L"software\\microsoft\\cryptography",
    L"software\\microsoft\\systemcertificates",
    L"software\\microsoft\\enterprisecertificates",
    L"software\\microsoft\\ole",
    L"software\\microsoft\\rpc",
    L"software\\microsoft\\com3",
    L"software\\microsoft\\eventsystem",
    L"software\\microsoft\\msdtc",
    L"software\\microsoft\\dataaccess",
    L"software\\microsoft\\.netframework",
    L"software\\microsoft\\net framework setup",
    L"software\\microsoft\\fusion",
    L"software\\microsoft\\windows defender",
    L"software\\microsoft\\windows script host",
    L"software\\microsoft\\windows search",
    L"software\\microsoft\\windowsruntime",
    L"software\\microsoft\\wbem",
    L"software\\microsoft\\wsman",
    L"software\\microsoft\\powershell",
    L"software\\microsoft\\directx",
    L"software\\microsoft\\direct3d",
    L"software\\microsoft\\directdraw",
    L"software\\microsoft\\ctf",
    L"software\\microsoft\\input",
    L"software\\microsoft\\speech",
    L"software\\microsoft\\tracing",
    L"software\\microsoft\\driver signing",
    L"software\\microsoft\\non-driver signing",
    L"software\\microsoft\\code store database",
    L"microsoft\\internet explorer",
    L"microsoft\\shared tools",
    L"microsoft\\windows media",
    L"microsoft\\asp.net",
    L"microsoft\\vba",
    L"microsoft\\exchange",
    L"\\drivers\\",

    // The system's file types and their classes.
    L"\\.exe", L"\\.lnk", L"\\.com", L"\\.bat", L"\\.cmd", L"\\.dll", L"\\.sys", L"\\.scr", L"\\.pif",
    L"\\.msi", L"\\.msc", L"\\.cpl", L"\\.reg", L"\\.ini", L"\\.txt", L"\\.htm", L"\\.url", L"\\.zip",
    L"\\.cab", L"\\.vbs", L"\\.wsf", L"\\.hta", L"\\.chm", L"\\.hlp", L"\\.library-ms", L"\\.search-ms",
    L"\\.theme",
    L".minesweepersave-ms",
    L".hta//winme help error",
    L"exefile", L"lnkfile", L"htafile", L"batfile", L"cmdfile", L"comfile", L"dllfile", L"sysfile",
    L"scrfile", L"piffile", L"regfile", L"inffile", L"inifile", L"txtfile", L"htmlfile", L"mhtmlfile",
    L"jsfile", L"vbsfile", L"wsffile", L"chm.file", L"hlpfile", L"cplfile", L"mscfile", L"themefile",
    L"msi.package", L"internetshortcut", L"compressedfolder", L"cabfolder",
    L"classes_root\\directory", L"classes\\directory",
    L"classes_root\\folder", L"classes\\folder",
    L"classes_root\\drive", L"classes\\drive\\",
    L"classes_root\\*", L"classes\\*\\",
    L"classes_root\\allfilesystemobjects", L"classes\\allfilesystemobjects",
    L"classes_root\\systemfileassociations", L"classes\\systemfileassociations",
    L"classes_root\\unknown", L"classes\\unknown\\",

    // Programmatic identifiers whose servers other programs start.
    L"access.ole2link",
    L"acroexch.document",
    L"\\shockwaveflash.shockwaveflash",
    L"mapifvbx.object",
    L"navscanfile",
    L"shell.application",
    L"wscript.shell",
    L"scripting.filesystemobject",
    L"windowsinstaller.installer",
    L"internetexplorer.application",

    // Value names that the system and installers keep.
    L"cachepath",
    L"uninstalldir",
    L"oldwinbootdir",
    L"installsource",
    L"varldid",

    // Words: security, system and vendor areas wherever they appear.
    L"security", L"update", L"kernel", L"boot", L"admin", L"nav", L"aol", L"google", L"citrix", L"norton",
    L"antivirus", L"firewall", L"defender",
    L"software\\pellorin",
    L"\\lavasoft", L"\\webroot", L"\\symantec", L"\\mcafee", L"\\kaspersky", L"\\trend micro", L"\\avast",
    L"\\avira", L"\\sophos", L"\\bitdefender", L"\\f-secure", L"\\eset", L"\\malwarebytes", L"\\comodo",
    L"\\zone labs", L"\\zonelabs", L"\\panda software", L"\\panda security", L"\\avg\\",
    L"\\nvidia corporation", L"\\ati technologies", L"\\realtek", L"\\intel\\",
    L"babylon", L"\\funmoods", L"\\search results toolbar", L"\\datamngr",
};

struct ProtectedList {
    InitOnce once;
    std::vector<std::wstring> entries;
};

ProtectedList& PathList() {
    static ProtectedList list;
    return list;
}

ProtectedList& KeyList() {
    static ProtectedList list;
    return list;
}

template <size_t N>
void AppendAll(std::vector<std::wstring>& list, const wchar_t* const (&items)[N]) {
    for (const wchar_t* item : items) list.emplace_back(item);
}

void AddExistingShellFolder(std::vector<std::wstring>& list, int csidl) {
    std::wstring path;
    if (GetSpecialFolderPath(path, csidl) && !path.empty() && PathFileExistsW(path.c_str())) list.push_back(path);
}

void StoreNormalised(std::vector<std::wstring>& target, const std::vector<std::wstring>& scratch) {
    target.clear();
    target.reserve(scratch.size());
    for (const std::wstring& entry : scratch) target.push_back(NormaliseListEntry(entry));
}

const std::vector<std::wstring>& Built(ProtectedList& list, void (*fill)(std::vector<std::wstring>&)) {
    // Built on first use; a failed build (no memory) leaves it to be built again next time.
    list.once.Run([&list, fill]() -> bool {
        std::vector<std::wstring> scratch;
        fill(scratch);
        StoreNormalised(list.entries, scratch);
        return true;
    });
    return list.entries;
}

void FillPathList(std::vector<std::wstring>& scratch) {
    AddProtectedFileNames(scratch);
    AddProtectedFolderWords(scratch);
}

void FillKeyList(std::vector<std::wstring>& scratch) { AppendAll(scratch, kProtectedKeys); }

bool ContainsNoEntry(const std::vector<std::wstring>& entries, const std::wstring& text) {
    const std::wstring lower = ToLower(text);
    for (const std::wstring& entry : entries) {
        if (lower.find(entry) != std::wstring::npos) return false;
    }
    return true;
}

}  // namespace

std::wstring NormaliseListEntry(const std::wstring& text) {
    const wchar_t* const blanks = L" \t\r\n";
    std::wstring lower = ToLower(text);
    const size_t first = lower.find_first_not_of(blanks);
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = lower.find_last_not_of(blanks);
    return lower.substr(first, last - first + 1);
}

void AddProtectedFileNames(std::vector<std::wstring>& list) {
    AppendAll(list, kProtectedFileNames);
    AddExistingShellFolder(list, CSIDL_NETWORK);
    AddExistingShellFolder(list, CSIDL_NETHOOD);
}

void AddProtectedFolderWords(std::vector<std::wstring>& list) {
    AppendAll(list, kProtectedFolderWordsFirst);
    AppendAll(list, kProtectedFolderWordsLast);
}

const std::vector<std::wstring>& GetProtectedPathList() { return Built(PathList(), &FillPathList); }

const std::vector<std::wstring>& GetProtectedKeyList() { return Built(KeyList(), &FillKeyList); }

bool IsPathAllowed(const std::wstring& path) { return ContainsNoEntry(GetProtectedPathList(), path); }

bool IsKeyAllowed(const std::wstring& text) { return ContainsNoEntry(GetProtectedKeyList(), text); }
