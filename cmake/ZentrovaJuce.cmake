# Every JUCE module goes into one static library with one set of JUCE_* definitions. The program and
# every test binary link this library, so JUCE is compiled once and the web view's child process
# finds the same configuration as its parent.
add_library(zentrova_juce STATIC)

target_link_libraries(zentrova_juce
    PRIVATE
        juce::juce_analytics
        juce::juce_core
        juce::juce_cryptography
        juce::juce_data_structures
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
        juce::juce_video
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        ZLIB::ZLIB
        Threads::Threads
        ${CMAKE_DL_LIBS})

target_compile_definitions(zentrova_juce
    PUBLIC
        JUCE_USE_CURL=1
        JUCE_WEB_BROWSER=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CAMERA=0
        JUCE_PLUGINHOST_AU=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_APPLICATION_NAME_STRING="Zentrova"
        JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}"
    INTERFACE
        $<TARGET_PROPERTY:zentrova_juce,COMPILE_DEFINITIONS>)

target_include_directories(zentrova_juce
    INTERFACE
        $<TARGET_PROPERTY:zentrova_juce,INCLUDE_DIRECTORIES>)

set_target_properties(zentrova_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# A release build compiles the framework's assertions out, so one that fails would pass every test
# unseen. This build keeps them and reports each failed one (framework/FrameworkAssertionLog), also
# from processes that a test starts; scripts/sanitize.sh turns it on, and a Debug build has it, so
# that both know the framework's own faults alike.
set(framework_assertions_default OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(framework_assertions_default ON)
endif()
option(ZENTROVA_FRAMEWORK_ASSERTIONS "Compile the framework's assertions in and report each failed one" ${framework_assertions_default})

if(ZENTROVA_FRAMEWORK_ASSERTIONS)
    set(framework_assertion_log "${PROJECT_SOURCE_DIR}/framework/FrameworkAssertionLog.cpp")
    target_sources(zentrova_juce PRIVATE "${framework_assertion_log}")
    set_source_files_properties("${framework_assertion_log}" PROPERTIES
        COMPILE_DEFINITIONS "ZENTROVA_FRAMEWORK_FAULTS=\"${PROJECT_SOURCE_DIR}/scripts/framework-assertions.supp\"")
    target_include_directories(zentrova_juce PRIVATE "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(zentrova_juce
        PUBLIC
            JUCE_LOG_ASSERTIONS=1
            JUCE_APP_CONFIG_HEADER="framework/FrameworkAssertionLog.h")
endif()
