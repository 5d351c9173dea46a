/*
 * Names the numeric id of every control in the dialog templates, one group per template, so code
 * that looks up, reads or sets a control uses a name instead of a bare number. Within each group
 * every number is distinct. Across groups the numbers repeat: 209 is the message box's text, the
 * adjustment pane's properties heading and the final export's status line. So the right name
 * depends on which template the window was built from. The script editor's variable rows are the
 * only place where ids are reached by arithmetic, and the static_assert below checks that
 * arithmetic.
 */
#pragma once
// The control ids of the program's dialog templates (resources/DialogTemplates.cpp), one
// name per control of each template: the template's name, then the control's caption or
// role. Templates share numbers freely (143 is a check box in most of them), so a name
// belongs to its template alone.

// The message box.
constexpr int IDC_MSGBOX_LEFT_BUTTON = 138;
constexpr int IDC_MSGBOX_TEXT = 209;
constexpr int IDC_MSGBOX_TITLE = 205;

// The busy window.
constexpr int IDC_BUSY_TIMER = 1067;

// The script editor. Its six variable rows are walked by adding the row number to the
// first row's ids.
constexpr int IDC_SCRIPT_LOAD = 1103;
constexpr int IDC_SCRIPT_SAVE = 1104;
constexpr int IDC_SCRIPT_COMPILE = 1101;
constexpr int IDC_SCRIPT_RUN = 1102;
constexpr int IDC_SCRIPT_SEARCH = 149;
constexpr int IDC_SCRIPT_EDITOR_FRAME = 207;
constexpr int IDC_SCRIPT_CONSOLE_FRAME = 1100;
constexpr int IDC_SCRIPT_PREVIEW_FRAME = 206;
constexpr int IDC_SCRIPT_VARIABLES_HEAD = 202;
// Row k, from 1 to 6, has label 1104 + k, name 1016 + k, value 1111 + k and enable 142 + k. For
// row 3 that gives 1107, 1019, 1114 and 145, which match the VAR3 names below.
constexpr int IDC_SCRIPT_VAR1_LABEL = 1105;
constexpr int IDC_SCRIPT_VAR1_NAME = 1017;
constexpr int IDC_SCRIPT_VAR1_VALUE = 1112;
// The enable boxes use 143 to 148. Other templates give their own check boxes these same numbers,
// such as the welcome page's 143 and the settings dialog's 144 and 145.
constexpr int IDC_SCRIPT_VAR1_ENABLE = 143;
constexpr int IDC_SCRIPT_VAR2_LABEL = 1106;
constexpr int IDC_SCRIPT_VAR2_NAME = 1018;
constexpr int IDC_SCRIPT_VAR2_VALUE = 1113;
constexpr int IDC_SCRIPT_VAR2_ENABLE = 144;
constexpr int IDC_SCRIPT_VAR3_LABEL = 1107;
constexpr int IDC_SCRIPT_VAR3_NAME = 1019;
constexpr int IDC_SCRIPT_VAR3_VALUE = 1114;
constexpr int IDC_SCRIPT_VAR3_ENABLE = 145;
constexpr int IDC_SCRIPT_VAR4_LABEL = 1108;
constexpr int IDC_SCRIPT_VAR4_NAME = 1020;
constexpr int IDC_SCRIPT_VAR4_VALUE = 1115;
constexpr int IDC_SCRIPT_VAR4_ENABLE = 146;
constexpr int IDC_SCRIPT_VAR5_LABEL = 1109;
constexpr int IDC_SCRIPT_VAR5_NAME = 1021;
constexpr int IDC_SCRIPT_VAR5_VALUE = 1116;
constexpr int IDC_SCRIPT_VAR5_ENABLE = 147;
constexpr int IDC_SCRIPT_VAR6_LABEL = 1110;
constexpr int IDC_SCRIPT_VAR6_NAME = 1022;
constexpr int IDC_SCRIPT_VAR6_VALUE = 1117;
constexpr int IDC_SCRIPT_VAR6_ENABLE = 148;
// Its 1111 is one past the sixth label and one below the first value. So stepping a seventh row
// from the first label (1105 + 6) would land on this control.
constexpr int IDC_SCRIPT_LOOP_PROTECTION = 1111;
constexpr int IDC_SCRIPT_TIMEOUT = 1037;
// The check compares only the first and sixth ids of each column. The four rows in between keep
// the sequence only through the values listed above.
static_assert(IDC_SCRIPT_VAR6_LABEL - IDC_SCRIPT_VAR1_LABEL == 5 && IDC_SCRIPT_VAR6_NAME - IDC_SCRIPT_VAR1_NAME == 5 &&
                  IDC_SCRIPT_VAR6_VALUE - IDC_SCRIPT_VAR1_VALUE == 5 &&
                  IDC_SCRIPT_VAR6_ENABLE - IDC_SCRIPT_VAR1_ENABLE == 5,
              "the script editor's variable rows are numbered in steps of one");

// The objects pane.
constexpr int IDC_OBJECTS_PREVIEW_FRAME = 206;
constexpr int IDC_OBJECTS_OPEN_MAIN_IMAGE = 1001;
constexpr int IDC_OBJECTS_PROCESSING_HEAD = 1004;
constexpr int IDC_OBJECTS_PROCESSING_FRAME = 1002;
constexpr int IDC_OBJECTS_BLOCKS_HEAD = 1006;
constexpr int IDC_OBJECTS_BLOCKS_FRAME = 1003;
constexpr int IDC_OBJECTS_LIBRARY_HEAD = 1005;
// The library frame's 1016 stands apart from the 1002 to 1006 run that holds the other heads and
// frames of this pane.
constexpr int IDC_OBJECTS_LIBRARY_FRAME = 1016;

// The adjustment pane.
constexpr int IDC_ADJUST_PROPERTIES_HEAD = 209;
constexpr int IDC_ADJUST_CURVE_FRAME = 1005;
constexpr int IDC_ADJUST_EDITOR_FRAME = 1006;
constexpr int IDC_ADJUST_BUTTONS_FRAME = 1123;

// The folder browser.
constexpr int IDC_BROWSER_FOLDER_UP = 156;
constexpr int IDC_BROWSER_LOAD_MANUALLY = 155;
constexpr int IDC_BROWSER_PREVIEW = 177;
constexpr int IDC_BROWSER_ADD_FAVORITE = 178;
constexpr int IDC_BROWSER_CLOSE = 153;
constexpr int IDC_BROWSER_PATH_FRAME = 195;
constexpr int IDC_BROWSER_GRID_FRAME = 197;

// The question for a file that carries a flow.
constexpr int IDC_EMBEDDED_FLOW_HEAD = 202;
constexpr int IDC_EMBEDDED_FLOW_SAVE_CHANGES = 143;

// The question before a changed flow is closed.
constexpr int IDC_SAVE_CHANGES_NO = 1119;
constexpr int IDC_SAVE_CHANGES_DONT_REMIND = 143;
constexpr int IDC_SAVE_CHANGES_DOCUMENT = 1120;

// The settings dialog.
constexpr int IDC_SETTINGS_BACKUP_HEAD = 202;
constexpr int IDC_SETTINGS_EMBED_FLOW = 143;
constexpr int IDC_SETTINGS_ARCHIVE_BACKUP = 144;
constexpr int IDC_SETTINGS_PASS_KEY_HEAD = 203;
// The pass-key box and its two companions use 1017 to 1019, the same run the script editor gives
// its first three variable names.
constexpr int IDC_SETTINGS_PASS_KEY = 1017;
constexpr int IDC_SETTINGS_PASS_KEY_PLACE = 1018; // where the pass-key is kept
constexpr int IDC_SETTINGS_PASS_KEY_FILE = 1019;  // the private file that keeps it, when it does
constexpr int IDC_SETTINGS_EXPORT_STEP = 145;

// The "About" box.
constexpr int IDC_ABOUT_PICTURE_FRAME = 1000;

// The external images check.
constexpr int IDC_MISSING_IMAGES_LIST = 1078;
constexpr int IDC_MISSING_IMAGES_FOLDERS_HEAD = 1136;
constexpr int IDC_MISSING_IMAGES_FOLDERS = 1017;

// The quick tutorial.
constexpr int IDC_TUTORIAL_PICTURE_FRAME = 1094;
constexpr int IDC_TUTORIAL_PAGE_FRAME = 199;
// Next, previous, picture and home run 1092 to 1095. The page frame (199) and the minimize button
// (161) come from the low range instead.
constexpr int IDC_TUTORIAL_HOME = 1095;
constexpr int IDC_TUTORIAL_PREVIOUS = 1093;
constexpr int IDC_TUTORIAL_NEXT = 1092;
constexpr int IDC_TUTORIAL_MINIMIZE = 161;

// The welcome page.
constexpr int IDC_WELCOME_PAGE_FRAME = 199;
constexpr int IDC_WELCOME_SHOW_ON_START = 143;

// The export settings.
constexpr int IDC_EXPORT_SETTINGS_TYPE_HEAD = 202;
// The two image types have consecutive ids, 178 and 179. The add-to-library dialog gives the same
// pair to its first two thumbnail choices.
constexpr int IDC_EXPORT_SETTINGS_STANDARD_RGB = 178;
constexpr int IDC_EXPORT_SETTINGS_PNG_32 = 179;
constexpr int IDC_EXPORT_SETTINGS_EMBED_HEAD = 1018;
constexpr int IDC_EXPORT_SETTINGS_LOCK = 143;
constexpr int IDC_EXPORT_SETTINGS_PASS_KEY_STATE = 1114;
constexpr int IDC_EXPORT_SETTINGS_PASS_KEY_SETTINGS = 1113;
constexpr int IDC_EXPORT_SETTINGS_MISC_HEAD = 1019;
constexpr int IDC_EXPORT_SETTINGS_JPG_QUALITY = 193;
constexpr int IDC_EXPORT_SETTINGS_JPG_QUALITY_EDIT = 149;
constexpr int IDC_EXPORT_SETTINGS_JPG_QUALITY_DEFAULT = 1116;
constexpr int IDC_EXPORT_SETTINGS_OPEN_IN_VIEWER = 1124;
constexpr int IDC_EXPORT_SETTINGS_IN_OUT_PREVIEW = 145;
constexpr int IDC_EXPORT_SETTINGS_USE_STEP = 144;
// 199 is a frame in six templates here: the tutorial and welcome pages, this preview, the final
// export's object frame, the add-to-library preview and the virtual-effect editor's published
// list.
constexpr int IDC_EXPORT_SETTINGS_PREVIEW_FRAME = 199;

// The final image export.
constexpr int IDC_FINAL_EXPORT_OUTPUT_HEAD = 1010;
constexpr int IDC_FINAL_EXPORT_OUTPUT_FILE = 1007;
constexpr int IDC_FINAL_EXPORT_OBJECT_HEAD = 1027;
constexpr int IDC_FINAL_EXPORT_OBJECT_FRAME = 199;
constexpr int IDC_FINAL_EXPORT_IMAGE_HEAD = 1025;
constexpr int IDC_FINAL_EXPORT_IMAGE_FRAME = 1071;
constexpr int IDC_FINAL_EXPORT_TIME_HEAD = 1029;
constexpr int IDC_FINAL_EXPORT_MEMORY_FRAME = 1013;
constexpr int IDC_FINAL_EXPORT_TIME_FRAME = 1015;
// The effect player names its own progress bar with the same 1012. The batch process gives 1012 to
// its output folder box.
constexpr int IDC_FINAL_EXPORT_PROGRESS = 1012;
constexpr int IDC_FINAL_EXPORT_STATUS = 209;
constexpr int IDC_FINAL_EXPORT_AUTO_CLOSE = 143;
constexpr int IDC_FINAL_EXPORT_ABORT = 1014;
// Done uses 3, far below every other id in this header.
constexpr int IDC_FINAL_EXPORT_DONE = 3;

// The plug-in source generator.
constexpr int IDC_GENCODE_CLASS_NAME = 1017;
constexpr int IDC_GENCODE_CONTROLS_HEAD = 202;
constexpr int IDC_GENCODE_CONTROL_TYPE = 1053;
constexpr int IDC_GENCODE_ADD_NEW = 1029;
constexpr int IDC_GENCODE_NORMAL = 1055;
constexpr int IDC_GENCODE_CHECK_DISABLE = 179;
constexpr int IDC_GENCODE_CHECK_ENABLE = 180;
constexpr int IDC_GENCODE_CHECK_COUNT = 1058;
constexpr int IDC_GENCODE_CHECK_COUNT_SPIN = 1060;
constexpr int IDC_GENCODE_TEXT = 149;
// Current, minimum and maximum run 1026 to 1028, with the special value apart at 150. The
// virtual-effect editor keeps all four together at 1074 to 1077.
constexpr int IDC_GENCODE_CURRENT_VALUE = 1026;
constexpr int IDC_GENCODE_MINIMUM_VALUE = 1027;
constexpr int IDC_GENCODE_MAXIMUM_VALUE = 1028;
constexpr int IDC_GENCODE_SPECIAL_VALUE = 150;
constexpr int IDC_GENCODE_VARIABLE_NAME = 1065;
constexpr int IDC_GENCODE_PREVIEW_FRAME = 1019;
// Up, down and remove (1032, 1033, 1031) carry the same numbers in the virtual-effect editor.
constexpr int IDC_GENCODE_UP = 1032;
constexpr int IDC_GENCODE_DOWN = 1033;
constexpr int IDC_GENCODE_REMOVE = 1031;
constexpr int IDC_GENCODE_GLOBALS_HEAD = 1018;
constexpr int IDC_GENCODE_TITLE = 1039;
constexpr int IDC_GENCODE_DESCRIPTION = 1040;
constexpr int IDC_GENCODE_THUMBNAIL = 1041;
constexpr int IDC_GENCODE_INPUTS = 1037;
constexpr int IDC_GENCODE_OUTPUTS = 1038;
constexpr int IDC_GENCODE_CATEGORY = 1043;
constexpr int IDC_GENCODE_FLAGS_HEAD = 203;
constexpr int IDC_GENCODE_FAST_PROCESS = 143;
constexpr int IDC_GENCODE_INTERACTIVE = 1066;
constexpr int IDC_GENCODE_HELPER_OBJECT = 144;
constexpr int IDC_GENCODE_BINDING_OBJECT = 1044;
constexpr int IDC_GENCODE_DUMMY = 146;
constexpr int IDC_GENCODE_SKIP_IN_FINAL = 145;
constexpr int IDC_GENCODE_NEEDS_SIZE_AND_ZOOM = 1045;
constexpr int IDC_GENCODE_LONG_PROCESS = 1046;
// The object, box-colour and title-colour frames (1051, 1052, 1054) also match the virtual-effect
// editor's item, box-colour and title-colour frames number for number. 1053, the gap between them,
// is this template's control-type box.
constexpr int IDC_GENCODE_OBJECT_FRAME = 1051;
constexpr int IDC_GENCODE_BOX_COLOR_FRAME = 1052;
constexpr int IDC_GENCODE_TITLE_COLOR_FRAME = 1054;
constexpr int IDC_GENCODE_DRAW_WITH_THUMBNAIL = 1061;
constexpr int IDC_GENCODE_WIDTH = 1063;
constexpr int IDC_GENCODE_HEIGHT = 1062;
constexpr int IDC_GENCODE_DRAW_CODE = 1064;
// The two output kinds, 178 and 181, sit on either side of the check pair 179 and 180 rather than
// next to each other.
constexpr int IDC_GENCODE_PLUGIN = 178;
constexpr int IDC_GENCODE_INTERNAL_CLASS = 181;

// The batch process.
constexpr int IDC_BATCH_FILES_HEAD = 1026;
constexpr int IDC_BATCH_FILES_FRAME = 1002;
constexpr int IDC_BATCH_ADD_FOLDER = 1011;
constexpr int IDC_BATCH_REMOVE_ALL = 1031;
constexpr int IDC_BATCH_KEEP_FILES = 145;
constexpr int IDC_BATCH_OUTPUT_HEAD = 202;
// The three output choices are not one run. 181 and 182 are adjacent, while 1017 stands apart.
constexpr int IDC_BATCH_SAME_FOLDER = 181;
constexpr int IDC_BATCH_ONE_FOLDER = 182;
constexpr int IDC_BATCH_RELATIVE_FOLDERS = 1017;
constexpr int IDC_BATCH_OUTPUT_FOLDER_HEAD = 1018;
constexpr int IDC_BATCH_OUTPUT_FOLDER = 1012;
constexpr int IDC_BATCH_BROWSE = 1013;
constexpr int IDC_BATCH_NAME_HEAD = 1027;
constexpr int IDC_BATCH_PREFIX = 1069;
constexpr int IDC_BATCH_SUFFIX = 1070;
constexpr int IDC_BATCH_FORMAT_HEAD = 1029;
constexpr int IDC_BATCH_FORMAT = 1037;
constexpr int IDC_BATCH_MEMORY_FRAME = 1014;
constexpr int IDC_BATCH_PROGRESS_HEAD = 1025;
constexpr int IDC_BATCH_PREVIEW_FRAME = 1019;
constexpr int IDC_BATCH_INPUT_FILE = 1021;
constexpr int IDC_BATCH_OUTPUT_FILE = 1022;
constexpr int IDC_BATCH_STATUS = 1023;
constexpr int IDC_BATCH_TIME = 1024;
// The file bar's 1100 is one above the total bar's 1099, the reverse of their order here. 1100 is
// also the script editor's console frame.
constexpr int IDC_BATCH_FILE_PROGRESS = 1100;
constexpr int IDC_BATCH_TOTAL_PROGRESS = 1099;
constexpr int IDC_BATCH_STOPPING = 1032;
constexpr int IDC_BATCH_STOP = 1030;

// Add to Library.
constexpr int IDC_ADD_LIBRARY_NAME_HEAD = 202;
constexpr int IDC_ADD_LIBRARY_NAME = 1017;
constexpr int IDC_ADD_LIBRARY_PREVIEW_HEAD = 203;
constexpr int IDC_ADD_LIBRARY_PREVIEW_FRAME = 199;
constexpr int IDC_ADD_LIBRARY_THUMBNAIL_HEAD = 1018;
// The four thumbnail choices run 178 to 181 without a gap, so the first and last ids bound the
// whole group.
constexpr int IDC_ADD_LIBRARY_CURRENT_PREVIEW = 178;
constexpr int IDC_ADD_LIBRARY_GENERIC_ICON = 179;
constexpr int IDC_ADD_LIBRARY_OUTPUT_IMAGE = 180;
constexpr int IDC_ADD_LIBRARY_FROM_FILE = 181;

// Object Crumbs.
constexpr int IDC_CRUMBS_SELECTED_HEAD = 1126;
constexpr int IDC_CRUMBS_SELECTED = 1017;
constexpr int IDC_CRUMBS_ADD_HEAD = 1125;
// 149 is also the script editor's search box, the export settings' quality edit and the
// generator's text box.
constexpr int IDC_CRUMBS_ADD = 149;

// The effect player.
constexpr int IDC_PLAYER_LIBRARY_HEAD = 1127;
// Heads 1127 to 1129 and frames 1132 to 1134 pair off in the same order: library, preview,
// parameters.
constexpr int IDC_PLAYER_LIBRARY_FRAME = 1132;
constexpr int IDC_PLAYER_IMPORT = 1130;
constexpr int IDC_PLAYER_PREVIEW_HEAD = 1128;
constexpr int IDC_PLAYER_PREVIEW_FRAME = 1133;
constexpr int IDC_PLAYER_PROGRESS = 1012;
constexpr int IDC_PLAYER_PARAMETERS_HEAD = 1129;
constexpr int IDC_PLAYER_PARAMETERS_FRAME = 1134;
constexpr int IDC_PLAYER_LINK = 1135;
// The batch process's stop button carries the same 1030.
constexpr int IDC_PLAYER_ABORT = 1030;

// The virtual-effect editor.
constexpr int IDC_VIRTUAL_PUBLISHED_FRAME = 199;
constexpr int IDC_VIRTUAL_ADD_LABEL = 1082;
constexpr int IDC_VIRTUAL_ADD_TEXT = 1085;
constexpr int IDC_VIRTUAL_ADD_SPACE = 1092;
constexpr int IDC_VIRTUAL_REMOVE = 1031;
constexpr int IDC_VIRTUAL_UP = 1032;
constexpr int IDC_VIRTUAL_DOWN = 1033;
constexpr int IDC_VIRTUAL_LOCATE = 1034;
constexpr int IDC_VIRTUAL_ADD_ITEM = 1080;
constexpr int IDC_VIRTUAL_PROJECT_LIST = 1078;
// The item id field's 1079 sits between the project list (1078) and the add-item button (1080).
constexpr int IDC_VIRTUAL_ITEM_ID = 1079;
constexpr int IDC_VIRTUAL_PROJECT_FRAME = 198;
constexpr int IDC_VIRTUAL_SNAPSHOT_FRAME = 1096;
constexpr int IDC_VIRTUAL_ADJUST_VALUES = 1072;
constexpr int IDC_VIRTUAL_CURRENT_VALUE = 1074;
constexpr int IDC_VIRTUAL_MINIMUM_VALUE = 1075;
constexpr int IDC_VIRTUAL_MAXIMUM_VALUE = 1076;
constexpr int IDC_VIRTUAL_SPECIAL_VALUE = 1077;
constexpr int IDC_VIRTUAL_UPDATE_VALUES = 1073;
constexpr int IDC_VIRTUAL_SLIDER_LOOK = 1037;
constexpr int IDC_VIRTUAL_TITLE = 1083;
constexpr int IDC_VIRTUAL_NOTES = 1084;
constexpr int IDC_VIRTUAL_THUMBNAIL = 1090;
constexpr int IDC_VIRTUAL_PICK_THUMBNAIL = 1086;
constexpr int IDC_VIRTUAL_CLEAR_THUMBNAIL = 1087;
constexpr int IDC_VIRTUAL_WIDTH = 1088;
constexpr int IDC_VIRTUAL_HEIGHT = 1089;
constexpr int IDC_VIRTUAL_BOX_COLOR_FRAME = 1052;
constexpr int IDC_VIRTUAL_TITLE_COLOR_FRAME = 1054;
constexpr int IDC_VIRTUAL_ITEM_FRAME = 1051;
constexpr int IDC_VIRTUAL_ERRORS = 1091;
constexpr int IDC_VIRTUAL_SHOW_FIRST_ERROR = 1097;
constexpr int IDC_VIRTUAL_PROTECT = 143;
constexpr int IDC_VIRTUAL_PASS_KEY_SETTINGS = 1117;
constexpr int IDC_VIRTUAL_CREATE_GROUP = 1098;
constexpr int IDC_VIRTUAL_BINDING_NODE = 1121;
constexpr int IDC_VIRTUAL_HIDDEN_BUTTON = 1118;

// The question about image files before a virtual effect is saved.
constexpr int IDC_VIRTUAL_IMAGES_LIST = 1078;
// The list keeps 1078. The external images check and the virtual-effect editor's project list use
// the same number.
constexpr int IDC_VIRTUAL_IMAGES_LINKED = 178;
// Linked and embedded take consecutive ids, 178 and 179, the same pair the export settings give
// their two image types.
constexpr int IDC_VIRTUAL_IMAGES_EMBEDDED = 179;
