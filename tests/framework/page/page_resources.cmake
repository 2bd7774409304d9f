# The resources of the page engine's tests and benchmark (pages, style sheet, script,
# images, a dialog template): configures the .rc into the calling folder's build folder and
# sets <out_var> to it.
function(qpx_page_test_resources out_var)
  set(PAGE_RES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/resources)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/page_test.rc)
  configure_file(${PAGE_RES}/page_test.rc.in ${rc} @ONLY)
  # The resource compiler does not report the files it embeds: name them, so that a
  # changed page or image rebuilds the resources.
  file(GLOB files CONFIGURE_DEPENDS ${PAGE_RES}/*.html ${PAGE_RES}/*.css ${PAGE_RES}/*.js ${PAGE_RES}/*.png
       ${PAGE_RES}/*.jpg ${PAGE_RES}/*.gif)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${files}")
  set(${out_var} ${rc} PARENT_SCOPE)
endfunction()
