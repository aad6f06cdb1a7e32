# Skin bitmaps go to skins/, the user's guide to UsersGuide/.
file(GLOB skins "${SRC}/skins/*.bmp")
foreach(f IN LISTS skins)
  file(COPY ${f} DESTINATION ${DST}/skins)
endforeach()
file(GLOB guides "${SRC}/UsersGuide/*")
foreach(f IN LISTS guides)
  file(COPY ${f} DESTINATION ${DST}/UsersGuide)
endforeach()
