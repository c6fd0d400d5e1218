// Reference peer for the save files: writes records with the runtime's BinaryFormatter, reads
// files back and prints them as JSON lines, and times the runtime's own encode, decode and save.
//   peer write DIR         fixtures into DIR
//   peer read FILE...      one JSON line per file: {"file","class","value"} or {"file","error"}
//   peer bench ITERATIONS  "mono <op> <record> <ns per op>" lines
using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

// Every record kind the codec must read, in a class of the peer's own assembly (another library name).
[Serializable]
public class Shapes
{
    public bool flag = true;
    public byte small = 200;
    public sbyte tiny = -5;
    public char letter = '\u00e9';
    public short half = -1234;
    public ushort uhalf = 65000;
    public uint uword = 4000000000;
    public long big = -9000000000000L;
    public ulong ubig = 18000000000000000000UL;
    public float ratio = 0.5f;
    public double precise = 2.25;
    public decimal money = 12.345m;
    public DateTime when = new DateTime(2020, 1, 2, 3, 4, 5, DateTimeKind.Utc);
    public TimeSpan span = TimeSpan.FromSeconds(90);
    public string text = "hello";
    public string nothing = null;
    public object boxed = 7;
    public object[] mixed = { 1, "two", null, 3.5, null, null };
    public int[] numbers = { 1, -2, 3 };
    public int[,] grid = { { 1, 2, 3 }, { 4, 5, 6 } };
    public string[][] jagged = { new[] { "a", "b" }, null, new string[0] };
    public string[] sparse = new string[300];
    public ItemType kind = ItemType.TrailSkin;
    public Shapes self;
    public List<int> counts = new List<int> { 4, 5 };
    public Shapes() { sparse[299] = "last"; self = this; }
}

public static class Peer
{
    public static int Main(string[] args)
    {
        if (args.Length >= 2 && args[0] == "write") return Write(args[1]);
        if (args.Length >= 1 && args[0] == "read") return Read(args, 1);
        if (args.Length >= 2 && args[0] == "bench") return Bench(int.Parse(args[1], CultureInfo.InvariantCulture));
        Console.Error.WriteLine("usage: peer write DIR | read FILE... | bench ITERATIONS");
        return 2;
    }

    static void Save(string path, object record)
    {
        using (var stream = new FileStream(path, FileMode.Create))
            new BinaryFormatter().Serialize(stream, record);
    }

    // The game's own save mode: open-or-create without truncation, so old bytes stay behind.
    static void Overwrite(string path, object record)
    {
        using (var stream = new FileStream(path, FileMode.OpenOrCreate))
            new BinaryFormatter().Serialize(stream, record);
    }

    static int Write(string dir)
    {
        Directory.CreateDirectory(dir);
        Save(Path.Combine(dir, "coin_default.dat"), new CoinStore());
        var rich = new CoinStore(); rich.Add(123456789);
        Save(Path.Combine(dir, "coin_large.dat"), rich);
        var broke = new CoinStore(); broke.coin = int.MinValue;
        Save(Path.Combine(dir, "coin_min.dat"), broke);

        Save(Path.Combine(dir, "lastlevel_default.dat"), new LastLevel());
        Save(Path.Combine(dir, "lastlevel_played.dat"), new LastLevel { levelId = 42, endlessScore = 1337 });
        Save(Path.Combine(dir, "vsstat_played.dat"), new VSStat { vswin = 53, vslost = 47 });

        Save(Path.Combine(dir, "challenges_empty.dat"), new Challenges());
        // Claimed one at a time, as the game does, so the list grows 4 -> 8 like the game's.
        var three = new Challenges(); foreach (var id in new[] { "chl1", "chl3", "chl2" }) three.list.Add(id);
        Save(Path.Combine(dir, "challenges_three.dat"), three);
        var five = new Challenges(); foreach (var id in new[] { "chl1", "chl2", "chl3", "chl4", "chl5" }) five.list.Add(id);
        Save(Path.Combine(dir, "challenges_five.dat"), five);
        // The same string object twice: the second is a reference to the first.
        string shared = "chl2";
        var repeated = new Challenges(); repeated.list.AddRange(new[] { shared, "chl1", shared });
        Save(Path.Combine(dir, "challenges_shared.dat"), repeated);
        var holes = new Challenges(); holes.list.AddRange(new[] { "chl1", null, null, "chl4", null });
        Save(Path.Combine(dir, "challenges_nulls.dat"), holes);
        var unicode = new Challenges(); unicode.list.AddRange(new[] { "", "çağrı", "挑战", new string('x', 300) });
        Save(Path.Combine(dir, "challenges_unicode.dat"), unicode);

        Save(Path.Combine(dir, "owned_empty.dat"), new KVStore<string, bool>());
        var owned = new KVStore<string, bool>();
        owned.Update("basicBall", true);
        owned.Update("blackBall", true);
        owned.Update("goldBall", false);
        owned.Update("basicBall", true);
        Save(Path.Combine(dir, "owned_three.dat"), owned);
        var many = new KVStore<string, bool>();
        foreach (var name in new[] { "basicBall", "blackBall", "goldBall", "billiardBall", "smileBall",
                                     "tennisBall", "baseballBall", "beachBall", "basketballBall" })
            many.Update(name, true);
        Save(Path.Combine(dir, "owned_all.dat"), many);

        Save(Path.Combine(dir, "active_empty.dat"), new KVStore<ItemType, string>());
        var active = new KVStore<ItemType, string>();
        active.Update(ItemType.BallSkin, "basicBall");
        Save(Path.Combine(dir, "active_basic.dat"), active);
        var both = new KVStore<ItemType, string>();
        both.Update(ItemType.TrailSkin, "basicBall");
        both.Update(ItemType.BallSkin, "basicBall");
        Save(Path.Combine(dir, "active_both.dat"), both);

        // A long name, then a shorter one over it: the file keeps the old tail after the end record.
        string trailing = Path.Combine(dir, "active_trailing.dat");
        var skin = new KVStore<ItemType, string>();
        skin.Update(ItemType.BallSkin, "basketballBall");
        Save(trailing, skin);
        skin.Update(ItemType.BallSkin, "redBall");
        Overwrite(trailing, skin);

        Save(Path.Combine(dir, "shapes.dat"), new Shapes());
        using (var stream = new FileStream(Path.Combine(dir, "shapes_untyped.dat"), FileMode.Create))
        {
            var formatter = new BinaryFormatter();
            formatter.TypeFormat = System.Runtime.Serialization.Formatters.FormatterTypeStyle.TypesWhenNeeded;
            formatter.Serialize(stream, new Shapes());
        }
        return 0;
    }

    static int Read(string[] files, int first)
    {
        int status = 0;
        for (int i = first; i < files.Length; i++)
        {
            var line = new StringBuilder();
            line.Append("{\"file\":").Append(Quote(files[i]));
            try
            {
                object record;
                using (var stream = File.OpenRead(files[i]))
                    record = new BinaryFormatter().Deserialize(stream);
                string name = record.GetType().Name;
                int tick = name.IndexOf('`');
                line.Append(",\"class\":").Append(Quote(tick < 0 ? name : name.Substring(0, tick)));
                line.Append(",\"value\":").Append(Describe(record));
            }
            catch (Exception e)
            {
                line.Append(",\"error\":").Append(Quote(e.GetType().Name + ": " + e.Message));
                status = 1;
            }
            line.Append('}');
            Console.WriteLine(line.ToString());
        }
        return status;
    }

    static string Describe(object record)
    {
        if (record is CoinStore c) return "{\"coin\":" + c.coin + "}";
        if (record is LastLevel l) return "{\"levelId\":" + l.levelId + ",\"endlessScore\":" + l.endlessScore + "}";
        if (record is VSStat v) return "{\"vswin\":" + v.vswin + ",\"vslost\":" + v.vslost + "}";
        if (record is Challenges ch)
        {
            var items = new List<string>();
            foreach (var s in ch.list) items.Add(s == null ? "null" : Quote(s));
            return "{\"list\":[" + string.Join(",", items) + "]}";
        }
        if (record is KVStore<string, bool> o)
        {
            var items = new List<string>();
            foreach (var pair in o.dict) items.Add(Quote(pair.Key) + ":" + (pair.Value ? "true" : "false"));
            return "{\"dict\":{" + string.Join(",", items) + "}}";
        }
        if (record is KVStore<ItemType, string> a)
        {
            var items = new List<string>();
            foreach (var pair in a.dict) items.Add(Quote(pair.Key.ToString()) + ":" + (pair.Value == null ? "null" : Quote(pair.Value)));
            return "{\"dict\":{" + string.Join(",", items) + "}}";
        }
        return "null";
    }

    static string Quote(string text)
    {
        var b = new StringBuilder("\"");
        foreach (char ch in text)
        {
            if (ch == '"' || ch == '\\') b.Append('\\').Append(ch);
            else if (ch < 0x20) b.Append("\\u").Append(((int)ch).ToString("x4", CultureInfo.InvariantCulture));
            else b.Append(ch);
        }
        return b.Append('"').ToString();
    }

    static int Bench(int iterations)
    {
        var owned = new KVStore<string, bool>();
        owned.Update("basicBall", true); owned.Update("blackBall", true); owned.Update("goldBall", true);
        var active = new KVStore<ItemType, string>();
        active.Update(ItemType.BallSkin, "basketballBall");
        var challenges = new Challenges(); challenges.list.AddRange(new[] { "chl1", "chl2", "chl3" });
        var records = new List<KeyValuePair<string, object>> {
            new KeyValuePair<string, object>("CoinStore", new CoinStore { coin = 1234 }),
            new KeyValuePair<string, object>("LastLevel", new LastLevel { levelId = 42, endlessScore = 1337 }),
            new KeyValuePair<string, object>("VSStat", new VSStat { vswin = 53, vslost = 47 }),
            new KeyValuePair<string, object>("Challenges", challenges),
            new KeyValuePair<string, object>("OwnedItems", owned),
            new KeyValuePair<string, object>("ActiveTypes", active),
        };
        foreach (var entry in records)
        {
            var formatter = new BinaryFormatter();
            var buffer = new MemoryStream();
            for (int i = 0; i < iterations / 10; i++) { buffer.SetLength(0); formatter.Serialize(buffer, entry.Value); }
            var watch = Stopwatch.StartNew();
            for (int i = 0; i < iterations; i++) { buffer.SetLength(0); new BinaryFormatter().Serialize(buffer, entry.Value); }
            Report("encode", entry.Key, watch, iterations);
            byte[] bytes = buffer.ToArray();
            for (int i = 0; i < iterations / 10; i++) formatter.Deserialize(new MemoryStream(bytes));
            watch = Stopwatch.StartNew();
            for (int i = 0; i < iterations; i++) new BinaryFormatter().Deserialize(new MemoryStream(bytes));
            Report("decode", entry.Key, watch, iterations);
        }
        string path = Path.Combine(Path.GetTempPath(), "ringhop-bench-" + Process.GetCurrentProcess().Id + ".dat");
        var wallet = new CoinStore();
        int saves = Math.Max(1, iterations / 10);
        for (int i = 0; i < saves / 10 + 1; i++) Overwrite(path, wallet);
        var clock = Stopwatch.StartNew();
        for (int i = 0; i < saves; i++) { wallet.coin += 1; Overwrite(path, wallet); }
        Report("save", "CoinStore", clock, saves);
        File.Delete(path);
        return 0;
    }

    static void Report(string op, string record, Stopwatch watch, int count)
    {
        double ns = watch.Elapsed.TotalMilliseconds * 1e6 / count;
        Console.WriteLine(string.Format(CultureInfo.InvariantCulture, "mono {0} {1} {2:F1}", op, record, ns));
    }
}
