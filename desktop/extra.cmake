# Window definitions: each readable text form desktop/forms/<WindowClass>.txt is converted at
# build time by our host tool formconv into the binary form-stream format and compiled into
# quorist_desktop as the resource :/forms/<WindowClass> (registered by InitFormResources()).

add_executable(formconv ${CMAKE_CURRENT_SOURCE_DIR}/forms/formconv.cpp)
set_target_properties(formconv PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

set(QUORIST_FORMS_DIR ${CMAKE_CURRENT_BINARY_DIR}/forms)
file(MAKE_DIRECTORY ${QUORIST_FORMS_DIR})
file(GLOB QUORIST_FORM_TEXTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/forms/*.txt)

set(QUORIST_FORM_BINARIES)
set(QUORIST_FORMS_QRC_ENTRIES)
foreach(text ${QUORIST_FORM_TEXTS})
  get_filename_component(form ${text} NAME_WE)
  set(binary ${QUORIST_FORMS_DIR}/${form})
  add_custom_command(
    OUTPUT ${binary}
    COMMAND formconv ${text} ${binary}
    DEPENDS formconv ${text}
    COMMENT "Converting window definition ${form}"
    VERBATIM)
  list(APPEND QUORIST_FORM_BINARIES ${binary})
  string(APPEND QUORIST_FORMS_QRC_ENTRIES "    <file>${form}</file>\n")
endforeach()

# Written only when its content changes, so a new configure does not rebuild the resources.
set(QUORIST_FORMS_QRC ${QUORIST_FORMS_DIR}/quorist_forms.qrc)
file(CONFIGURE OUTPUT ${QUORIST_FORMS_QRC} CONTENT
"<!DOCTYPE RCC>
<RCC version=\"1.0\">
<qresource prefix=\"/forms\">
${QUORIST_FORMS_QRC_ENTRIES}</qresource>
</RCC>
" @ONLY)

set(QUORIST_FORMS_CPP ${CMAKE_CURRENT_BINARY_DIR}/qrc_quorist_forms.cpp)
add_custom_command(
  OUTPUT ${QUORIST_FORMS_CPP}
  COMMAND Qt6::rcc --name quorist_forms --output ${QUORIST_FORMS_CPP} ${QUORIST_FORMS_QRC}
  DEPENDS ${QUORIST_FORMS_QRC} ${QUORIST_FORM_BINARIES} Qt6::rcc
  COMMENT "Compiling window definitions into resources"
  VERBATIM)
set_source_files_properties(${QUORIST_FORMS_CPP} PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
target_sources(quorist_desktop PRIVATE ${QUORIST_FORMS_CPP})
