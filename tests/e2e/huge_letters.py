#!/usr/bin/env python3
"""Gives the game in folder DIR letters of two megabytes of strokes each (any length is allowed):
reading them takes seconds, and so does drawing the title's lettering with them.

usage: huge_letters.py DIR
"""
import os
import sys

folder = sys.argv[1]
names = {name.lower(): name for name in os.listdir(folder)}
letter = "R1L1" * 500000
with open(os.path.join(folder, names["vorn.dat"]), "w") as f:
    f.write(",".join([letter] * 26) + "\r\n")
