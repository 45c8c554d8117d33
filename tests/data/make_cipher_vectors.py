#!/usr/bin/env python3
"""Independent known answers for the key rule and the field cipher.

The key rule is computed with Python's hmac module; AES-256-CTR comes from the
openssl command line over the PKCS#7-padded text, so neither touches our code.
Run it again to rebuild cipher_vectors.json.
"""
import base64, hashlib, hmac, json, subprocess

def derive(password: str, salt: str, iterations: int = 100000) -> bytes:
    k = password.encode()
    u = hmac.new(k, salt.encode(), hashlib.sha256).digest()  # U1, left out
    out = bytes(32)
    for _ in range(2, iterations + 1):
        u = hmac.new(k, u, hashlib.sha256).digest()
        out = bytes(a ^ b for a, b in zip(out, u))
    return out

def ctr(key: bytes, iv: bytes, data: bytes) -> bytes:
    return subprocess.run(["openssl", "enc", "-aes-256-ctr", "-nopad", "-K", key.hex(), "-iv", iv.hex()],
                          input=data, capture_output=True, check=True).stdout

def pad(b: bytes) -> bytes:
    n = 16 - len(b) % 16
    return b + bytes([n]) * n

kdf = []
for pw, salt in [("master", "AAAAAAAAAAAAAAAAAAAAAA=="), ("contraseña €", "q1w2e3r4t5y6u7i8o9p0aQ=="),
                 ("", "c2FsdHNhbHRzYWx0c2FsdA=="), ("x" * 80, "AAAAAAAAAAAAAAAAAAAAAA==")]:
    kdf.append({"password": pw, "salt": salt, "key": base64.b64encode(derive(pw, salt)).decode()})

key = bytes(range(32))
cipher = []
for i, text in enumerate(["a", "exactly16bytes!!", "ñandú 🦀 root@db", "x" * 40]):
    iv = bytes([i * 16 + j for j in range(16)])
    ct = ctr(key, iv, pad(text.encode()))
    cipher.append({"text": text, "iv": base64.b64encode(iv).decode(),
                   "stored": base64.b64encode(iv).decode() + base64.b64encode(ct).decode()})

json.dump({"kdf": kdf, "cipherKey": base64.b64encode(key).decode(), "cipher": cipher},
          open(__file__.replace("make_cipher_vectors.py", "cipher_vectors.json"), "w"),
          ensure_ascii=False, indent=1)
