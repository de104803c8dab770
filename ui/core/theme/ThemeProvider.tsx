import { useEffect, useLayoutEffect, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useSettingsStore } from '../settings/settingsStore';
import { DARK_SCHEME_QUERY, applyDarkClass, applyTheme } from './applyTheme';

// The outermost component: turns the appearance settings into the classes
// and styles of the document's root element. Renders its children unchanged.
export function ThemeProvider({ children }: { children: ReactNode }) {
  const s = useSettingsStore(
    useShallow((st) => ({
      theme: st.theme,
      accentColor: st.accentColor,
      trueBlackMode: st.trueBlackMode,
      fontScale: st.fontScale,
      lineHeight: st.lineHeight,
      fontDesign: st.fontDesign,
      reduceMotion: st.reduceMotion,
      getAccentHex: st.getAccentHex,
    })),
  );

  useLayoutEffect(() => {
    applyTheme(document.documentElement, {
      theme: s.theme,
      accentHex: s.getAccentHex(),
      trueBlackMode: s.trueBlackMode,
      reduceMotion: s.reduceMotion,
      fontScale: s.fontScale,
      lineHeight: s.lineHeight,
      fontDesign: s.fontDesign,
    });
  }, [s.theme, s.accentColor, s.trueBlackMode, s.fontScale, s.lineHeight, s.fontDesign, s.reduceMotion, s.getAccentHex]);

  useEffect(() => {
    if (s.theme !== 'system' || typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const onChange = (e: MediaQueryListEvent) => applyDarkClass(document.documentElement, e.matches);
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }, [s.theme]);

  return <>{children}</>;
}
