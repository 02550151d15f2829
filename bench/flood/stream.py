#!/usr/bin/env python3
"""The flood stream: 20 MB of this game's traffic, the same bytes for every seed.

136,800 lines: fights and room descriptions with colour escapes and command links, 32,500 JSON
envelopes (room name, exits, people present, status, item changes, chat), and 711 lines of 1,000
to 4,000 Chinese characters. The last line is END_MARK, so a client can tell it has shown all.
"""
import json
import random
import sys

ESC = "\x1b"
RESET = ESC + "[2;37;0m"
END_MARK = "【洪流终】全部送达"
TOTAL_LINES = 136_800
JSON_LINES = 32_500
LONG_LINES = 711
TARGET_BYTES = 20_000_000

SURNAMES = "赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜"
GIVEN = "无忌峰靖蓉过芷若楚留香令狐冲岳不群风清扬任我行东方不败段誉虚竹乔"
SKILLS = ["太极拳", "降龙十八掌", "独孤九剑", "六脉神剑", "凌波微步", "九阴白骨爪", "打狗棒法",
          "一阳指", "乾坤大挪移", "北冥神功", "辟邪剑法", "蛤蟆功"]
PLACES = ["扬州", "武当山", "少林寺", "华山", "峨眉", "大理", "襄阳", "桃花岛", "光明顶", "洛阳"]
ROOMS = ["客店", "中央广场", "北大街", "当铺", "钱庄", "武馆", "药铺", "城门", "竹林", "山路"]
DIRS = [("north", "北"), ("south", "南"), ("east", "东"), ("west", "西"), ("up", "上"),
        ("down", "下"), ("northeast", "东北"), ("southwest", "西南")]
HANZI = ("天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜"
         "金生丽水玉出昆冈剑号巨阙珠称夜光果珍李柰菜重芥姜海咸河淡鳞潜羽翔龙师火帝鸟官人皇")
COLOURS = ["1;31", "1;32", "1;33", "1;34", "1;35", "1;36", "1;37", "31", "32", "33", "36", "41"]


def colour(code, text):
    return f"{ESC}[{code}m{text}{RESET}"


def link(command, text):
    return f"{ESC}[u:cmds:{command}]{text}{RESET}"


def name(rng):
    return rng.choice(SURNAMES) + "".join(rng.choice(GIVEN) for _ in range(rng.randint(1, 2)))


def hanzi(rng, count):
    return "".join(rng.choice(HANZI) for _ in range(count))


def fight_line(rng, padding):
    a, b = name(rng), name(rng)
    if rng.random() < 0.5:
        return colour("1;31", a) + "一招「" + rng.choice(SKILLS) + "」" + hanzi(rng, padding) + b + "！"
    damage = rng.randint(1, 999)
    return (colour("1;31", a) + "使出「" + colour(rng.choice(COLOURS), rng.choice(SKILLS))
            + "」，" + hanzi(rng, padding) + "击中" + b + f"（{damage}）" + link(f"kill {b}", "追击"))


def chat_line(rng, padding):
    return colour("1;32", name(rng)) + "说道：" + hanzi(rng, padding)


def room_line(rng, padding):
    exits = rng.sample(DIRS, rng.randint(2, 4))
    return (ESC + "[s:30]" + colour("1;37", rng.choice(ROOMS)) + " - "
            + colour("36", rng.choice(PLACES)) + "$br#    " + hanzi(rng, padding)
            + "$br#这里明显的出口有：" + "、".join(link(d, n) for d, n in exits) + "。")


def json_line(rng, i):
    kind = i % 6
    if kind == 0:
        env = {"code": "002", "msg": colour("1;37", rng.choice(ROOMS))}
    elif kind == 1:
        exits = rng.sample(DIRS, rng.randint(2, 4))
        env = {"code": "003",
               "msg": "$zj#".join(f"{d}:{colour('1;32', n + rng.choice(ROOMS))}" for d, n in exits)}
    elif kind == 2:
        people = [{"name": colour("1;36", name(rng)), "cmd": f"look_npc npc{rng.randint(1, 999)}",
                   "other_info": rng.choice(["男性", "女性"]), "type": "npc"}
                  for _ in range(rng.randint(1, 4))]
        env = {"code": "world_object_button", "data": people}
    elif kind == 3:
        hp = rng.randint(1, 2000)
        env = {"code": "012", "msg": "\u2551".join(
            [f"#{name(rng)}:江湖新人", f"气血.:{hp}/2000/2000", f"内力.:{hp // 2}/1000/1000",
             "精神.:500/500/500", "精力.:800/800/800", f"潜能.:{rng.randint(0, 99999)}/0/1000"])}
    elif kind == 4:
        env = {"code": "405", "msg": "你觉得" + hanzi(rng, rng.randint(6, 20)) + "。"}
    else:
        env = {"code": "remove_world_object_button", "data": f"npc{rng.randint(1, 999)}"}
    return json.dumps(env, ensure_ascii=False, separators=(",", ":"))


def lines(seed=20240617):
    rng = random.Random(seed)
    kinds = ["json"] * JSON_LINES + ["long"] * LONG_LINES
    kinds += ["text"] * (TOTAL_LINES - 1 - len(kinds))
    rng.shuffle(kinds)
    out = []
    used = 0
    texts_left = kinds.count("text")
    others_left = {"json": JSON_LINES, "long": LONG_LINES}
    # Average bytes of the other kinds, so that text lines know what they may take.
    others_bytes = {"json": 150, "long": 2500 * 3 + 30}
    for i, kind in enumerate(kinds):
        if kind in others_left:
            others_left[kind] -= 1
        if kind == "json":
            line = json_line(rng, i)
        elif kind == "long":
            line = colour("1;33", "【传闻】") + hanzi(rng, rng.randint(1000, 4000))
        else:
            # Text lines take what the 20 MB have left, spread evenly with some spread.
            left = TARGET_BYTES - used - sum(others_left[k] * others_bytes[k] for k in others_left)
            room = max(0, (left // max(1, texts_left) - 70) // 3)
            padding = max(0, int(room * rng.uniform(0.5, 1.5)))
            pick = rng.random()
            make = room_line if pick < 0.15 else fight_line if pick < 0.6 else chat_line
            line = make(rng, padding)
            texts_left -= 1
        data = (line + "\r\n").encode()
        used += len(data)
        out.append(data)
    out.append((END_MARK + "\r\n").encode())
    return out


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "flood.stream"
    data = b"".join(lines())
    with open(path, "wb") as f:
        f.write(data)
    count = data.count(b"\r\n")
    print(f"{path}: {len(data)} bytes, {count} lines")


if __name__ == "__main__":
    main()
