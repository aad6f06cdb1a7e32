# Takes the user's guide's pictures from the running program: runs PROGRAM offscreen
# with the automation script SCRIPT over a simulated stack of four modules, with
# first-run settings of its own (under WORK), in the folder OUT, where the script's
# `grab` commands write the pictures. Fails when the program fails, when the script
# reports an error or shows a message box, or when one of PICTURES (names without
# .png) was not written.
#
#   cmake -DPROGRAM=... -DSCRIPT=... -DOUT=... -DWORK=... -DPICTURES=a,b,... -P TakePictures.cmake
foreach(v PROGRAM SCRIPT OUT WORK PICTURES)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "TakePictures.cmake needs -D${v}=...")
  endif()
endforeach()
string(REPLACE "," ";" pictures "${PICTURES}")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/settings ${OUT})
foreach(p IN LISTS pictures)
  file(REMOVE ${OUT}/${p}.png)
endforeach()

set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_CONFIG_HOME} ${WORK}/settings)
set(ENV{KORVANEX7_AUTOMATION} ${WORK}/automation.txt)
set(ENV{KORVANEX7_SCRIPT} ${SCRIPT})
unset(ENV{KORVANEX7_SAVE_AS})
unset(ENV{KORVANEX7_SIM_TRACE})
# The inputs at the modules (the x10 probe of a first run shows them ten times larger):
# at 1us/div each shows a few periods.
set(ENV{KORVANEX7_SIM} "modules=4;signal1=sine,100000,0.2,0;signal2=square,200000,0.1,0;signal3=triangle,50000,0.25,0;signal4=sine,150000,0.05,0.1")
# Numbers and dates as the C locale writes them, whatever the builder's locale.
set(ENV{LC_ALL} C.UTF-8)
execute_process(COMMAND ${PROGRAM} WORKING_DIRECTORY ${OUT} RESULT_VARIABLE result TIMEOUT 300
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The program did not take the guide's pictures (${result}):\n${output}")
endif()
# The automation file holds only what went wrong: a clean run leaves none.
set(automation "")
if(EXISTS ${WORK}/automation.txt)
  file(READ ${WORK}/automation.txt automation)
endif()
if(automation MATCHES "SCRIPT ERROR|MSGBOX")
  message(FATAL_ERROR "The guide's picture script did not run cleanly:\n${automation}")
endif()
foreach(p IN LISTS pictures)
  if(NOT EXISTS ${OUT}/${p}.png)
    message(FATAL_ERROR "The guide's picture ${p}.png was not taken:\n${automation}")
  endif()
endforeach()
