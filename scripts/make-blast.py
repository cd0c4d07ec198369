#!/usr/bin/env python3
"""Makes resources/Blast.wav, the sound of "Borrar todo": a short burst of noise that
falls away, 8-bit mono at 22050 Hz. Run it to make the file again."""
import random
import struct
import wave
from pathlib import Path

RATE = 22050
SECONDS = 0.6
random.seed(1968)  # the same file every time

frames = bytearray()
total = int(RATE * SECONDS)
level = 0.0
for i in range(total):
    fade = (1.0 - i / total) ** 3
    # low-passed noise: a rumble more than a hiss
    level = 0.85 * level + 0.15 * random.uniform(-1.0, 1.0)
    frames.append(max(0, min(255, int(128 + 127 * 2.5 * level * fade))))

out = Path(__file__).resolve().parent.parent / "resources" / "Blast.wav"
with wave.open(str(out), "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(1)
    w.setframerate(RATE)
    w.writeframes(bytes(frames))
print(out)
