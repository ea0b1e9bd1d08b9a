# The browser build (the `web` preset, run through emcmake by scripts/web): the libraries come
# from the prefix scripts/web-deps built, the sounds from a desktop build's sfxgen.
set(SS_WEB_PREFIX "" CACHE PATH "Prefix with the web builds of SDL2, its libraries and Box2D")
set(SS_WEB_CLIPS "" CACHE PATH "Folder with AudioClip/ of the synthesised clips (a desktop build's installed-clips/)")
set(SS_WEB_FONTS "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder with DejaVuSans.ttf and DejaVuSans-Bold.ttf")
set(SS_WEB_JSON_HEADERS "/usr/include/nlohmann" CACHE PATH "The system's nlohmann-json headers")
if(NOT SS_WEB_PREFIX OR NOT EXISTS ${SS_WEB_PREFIX}/lib)
  message(FATAL_ERROR "SS_WEB_PREFIX must name the prefix scripts/web-deps printed")
endif()
# Ours, never emscripten's own SDL2 package (its port would be fetched).
list(PREPEND CMAKE_PREFIX_PATH ${SS_WEB_PREFIX})
# Found libraries are cached by path: those of an earlier prefix are looked up again.
if(DEFINED SS_WEB_PREFIX_USED AND NOT SS_WEB_PREFIX_USED STREQUAL SS_WEB_PREFIX)
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(v IN LISTS cached)
    if("${${v}}" MATCHES "^${SS_WEB_PREFIX_USED}/")
      unset(${v} CACHE)
    endif()
  endforeach()
endif()
set(SS_WEB_PREFIX_USED ${SS_WEB_PREFIX} CACHE INTERNAL "")
list(APPEND CMAKE_FIND_ROOT_PATH ${SS_WEB_PREFIX})

# The JSON headers alone: the rest of /usr/include is glibc's, not for wasm.
file(COPY ${SS_WEB_JSON_HEADERS} DESTINATION ${CMAKE_BINARY_DIR}/web-include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${CMAKE_BINARY_DIR}/web-include)

find_package(SDL2 CONFIG REQUIRED PATHS ${SS_WEB_PREFIX}/lib/cmake/SDL2 NO_DEFAULT_PATH)
# Screenshots are encoded with libpng (SDL2_image's package file asks for it too, though it
# decodes with its built-in decoder here).
find_package(PNG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED PATHS ${SS_WEB_PREFIX}/lib/cmake/SDL2_image NO_DEFAULT_PATH)
find_package(SDL2_mixer CONFIG REQUIRED PATHS ${SS_WEB_PREFIX}/lib/cmake/SDL2_mixer NO_DEFAULT_PATH)
find_package(SDL2_ttf CONFIG REQUIRED PATHS ${SS_WEB_PREFIX}/lib/cmake/SDL2_ttf NO_DEFAULT_PATH)
find_package(box2d CONFIG REQUIRED PATHS ${SS_WEB_PREFIX}/lib/cmake/box2d NO_DEFAULT_PATH)

# The engine's missing references are exceptions it catches. Coroutines are still under
# experimental in this toolchain's library, and EM_ASM's arguments are $0, $1, ...
add_compile_options(-fexceptions)
list(APPEND SS_WARNINGS -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
add_link_options(-fexceptions)

add_library(ss_platform INTERFACE)
target_link_libraries(ss_platform INTERFACE SDL2_image::SDL2_image-static SDL2_mixer::SDL2_mixer-static
  SDL2_ttf::SDL2_ttf-static SDL2::SDL2-static box2d::box2d PNG::PNG)

# The page: snackshack.js and .wasm, snackshack.data with the assets, clips and font (mounted at
# /assets, /generated and /fonts), our own index.html beside them.
function(ss_web_page target)
  set(web ${CMAKE_SOURCE_DIR}/web)
  target_compile_definitions(${target} PRIVATE SS_DEFAULT_ASSETS="/assets" SS_DEFAULT_GENERATED="/generated")
  set(fonts ${CMAKE_BINARY_DIR}/web-fonts)
  file(MAKE_DIRECTORY ${fonts})
  file(COPY ${SS_WEB_FONTS}/DejaVuSans.ttf ${SS_WEB_FONTS}/DejaVuSans-Bold.ttf DESTINATION ${fonts})
  if(NOT SS_WEB_CLIPS OR NOT EXISTS ${SS_WEB_CLIPS}/AudioClip)
    message(FATAL_ERROR "SS_WEB_CLIPS must name a folder with AudioClip/ (a desktop build's installed-clips/)")
  endif()
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=FS,IDBFS -lidbfs.js
    # SDL's audio and callbacks call these page functions; its own port would bring them.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-funcs.json
    "SHELL:--pre-js ${web}/pre.js"
    "SHELL:--preload-file ${SS_ASSETS_DIR}@/assets"
    "SHELL:--preload-file ${SS_WEB_CLIPS}@/generated"
    "SHELL:--preload-file ${fonts}@/fonts")
  # The packed data is made at link time: relink when what goes into it changes.
  file(GLOB_RECURSE packed CONFIGURE_DEPENDS ${SS_ASSETS_DIR}/* ${SS_WEB_CLIPS}/AudioClip/*)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" LINK_DEPENDS "${web}/pre.js;${web}/index.html;${web}/library-funcs.json;${packed}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/index.html $<TARGET_FILE_DIR:${target}>/index.html
    VERBATIM)
endfunction()
