// The game's save records as the reference runtime sees them. Class, field and assembly names
// must match what the C++ writer puts in the stream, or the formatter cannot bind them.
using System;
using System.Collections.Generic;
using System.Reflection;

[assembly: AssemblyVersion("1.0.0.0")]

[Serializable]
public class CoinStore
{
    public int coin = 50;
    public void Add(int count) { coin += count; }
}

[Serializable]
public class LastLevel
{
    public int levelId = 0;
    public int endlessScore = 0;
}

[Serializable]
public class VSStat
{
    public int vswin = 0;
    public int vslost = 0;
}

[Serializable]
public class Challenges
{
    public List<string> list = new List<string>();
}

[Serializable]
public enum ItemType
{
    BallSkin = 0,
    TrailSkin = 1
}

[Serializable]
public class KVStore<KEY, VALUE>
{
    public Dictionary<KEY, VALUE> dict = new Dictionary<KEY, VALUE>();

    public void Add(KEY key, VALUE data) { dict.Add(key, data); }
    public void Update(KEY key, VALUE data) { dict[key] = data; }
    public VALUE Get(KEY key) { return dict[key]; }
    public bool IsExists(KEY key) { return dict.ContainsKey(key); }
}
